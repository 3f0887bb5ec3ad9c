/*
 * Checks the way from terminal bytes to PC keys, and the scripted key queue that stands in for a
 * keyboard. DecodeKey is tested on bare bytes, NextArrivedKey adds the time the bytes arrived, and
 * ArrivedInput holds several arrivals and hands out their keys one by one. Times are passed in as
 * numbers, so none of these tests sleeps. The ScriptedKeys tests go through the console functions
 * instead, whose queue is shared by the whole process and is therefore cleared around each of
 * them.
 */
#include "dos/keyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/console.h"

namespace {

using dos::DecodeResult;
using dos::KeyCode;
using dos::Ordinary;
using dos::Special;

// Spells out bytes for failure messages, which would otherwise send live escape sequences to the
// terminal: the Up key shows as ESC [ A, and the byte C3h as <195>.
std::string Printable(const std::string& bytes) {
    std::string s;
    // Unsigned matters here: where char is signed, bytes from 80h up would be negative, pass the
    // test for control codes and print as negative numbers.
    for (unsigned char c : bytes) {
        if (c == 0x1B) {
            s += "ESC ";
        } else if (c < 0x20 || c >= 0x7F) {
            s += "<" + std::to_string(c) + "> ";
        } else {
            s += static_cast<char>(c);
            s += ' ';
        }
    }
    return s;
}

// Input bytes with the key they must give. Used is filled in only where bytes must be left over,
// as in "ab", which gives a and uses 1 of 2 bytes.
struct DecodeCase {
    std::string Bytes;
    KeyCode Key;
    size_t Used = 0;  // 0: the whole string
};

// Complete keys as xterm, tmux and the linux console send them.
const DecodeCase CompleteKeys[] = {
    {"\x1b[A", Special(0x48)},
    {"\x1b[B", Special(0x50)},
    {"\x1b[C", Special(0x4D)},
    {"\x1b[D", Special(0x4B)},
    {"\x1bOA", Special(0x48)},
    {"\x1bOB", Special(0x50)},
    {"\x1bOC", Special(0x4D)},
    {"\x1bOD", Special(0x4B)},
    {"\x1b[1;5A", Special(0x48)},
    {"\x1b[H", Special(0x47)},
    {"\x1b[F", Special(0x4F)},
    {"\x1bOH", Special(0x47)},
    {"\x1bOF", Special(0x4F)},
    {"\x1b[1~", Special(0x47)},
    {"\x1b[4~", Special(0x4F)},
    {"\x1b[7~", Special(0x47)},
    {"\x1b[8~", Special(0x4F)},
    {"\x1b[5~", Special(0x49)},
    {"\x1b[6~", Special(0x51)},
    {"\x1b[2~", Special(0x52)},
    {"\x1b[3~", Special(0x53)},
    {"\x1bOP", Special(0x3B)},
    {"\x1bOQ", Special(0x3C)},
    {"\x1bOR", Special(0x3D)},
    {"\x1bOS", Special(0x3E)},
    {"\x1b[11~", Special(0x3B)},
    {"\x1b[14~", Special(0x3E)},
    {"\x1b[[A", Special(0x3B)},
    {"\x1b[[E", Special(0x3F)},
    {"\x1b[15~", Special(0x3F)},
    {"\x1b[17~", Special(0x40)},
    {"\x1b[18~", Special(0x41)},
    {"\x1b[19~", Special(0x42)},
    {"\x1b[20~", Special(0x43)},
    {"\x1b[21~", Special(0x44)},
    {"\x1b[15;2~", Special(0x3F)},
    {"\x1b[1;2P", Special(0x3B)},
    {"\x1bx", Special(0x2D)},
    {"\x1bX", Special(0x2D)},
    {"\x1bt", Special(0x14)},
    {"\x1bp", Special(0x19)},
    {"\x1b"
     "d",
     Special(0x20)},
    {"\x1bm", Special(0x32)},
    {"\x1b"
     "c",
     Special(0x2E)},
    {"\x1bq", Special(0x10)},
    {"\x1bz", Special(0x2C)},
    {"\r", dos::key::Enter},
    {"\n", Ordinary(10)},  // Ctrl-J, not Enter
    {"\t", Ordinary(9)},
    {"\x7f", dos::key::Backspace},
    {"\x08", dos::key::Backspace},
    {"\x03", Ordinary(3)},
    {"\x10", dos::key::CtrlP},
    {"\x1a", Ordinary(26)},
    {"a", Ordinary('a')},
    {"~", Ordinary('~')},
    {"\xc3\xa9", Ordinary(0x82)},      // é
    {"\xe2\x95\x90", Ordinary(0xCD)},  // ═
    {"\xc2\xa0", Ordinary(0xFF)},      // no-break space
    // One key at a time: what follows stays for the next call.
    {"ab", Ordinary('a'), 1},
    {"\x1b[Ax", Special(0x48), 3},
    {"\x1b\x1b", dos::key::Esc, 1},
    {"\x1b"
     "1",
     dos::key::Esc, 1},
};

TEST(DecodeKey, TerminalSequencesGivePcKeys) {
    for (const DecodeCase& c : CompleteKeys) {
        KeyCode key;
        // Starts at a value no case expects, so a decoder that forgets to set it is noticed.
        size_t used = 99;
        auto bytes = reinterpret_cast<const uint8_t*>(c.Bytes.data());
        // The false says that more bytes may still come, so each of these inputs must be settled
        // by its own bytes, without any waiting.
        DecodeResult result = dos::DecodeKey(bytes, c.Bytes.size(), false, &key, &used);
        ASSERT_EQ(result, DecodeResult::Complete) << Printable(c.Bytes);
        EXPECT_EQ(key, c.Key) << Printable(c.Bytes) << " gave " << key.Class << int(key.Code);
        EXPECT_EQ(used, c.Used ? c.Used : c.Bytes.size()) << Printable(c.Bytes);
    }
}

// Decodes the same bytes twice, first while more may come and then with the wait over. An
// unfinished sequence such as ESC [ 1 is then dropped whole, whereas ESC [ becomes the Esc key and
// leaves the bracket to be read as a key of its own.
TEST(DecodeKey, PrefixesNeedMoreUntilTheWaitIsOver) {
    struct Case {
        std::string Bytes;
        DecodeResult Final;  // what it is once no more bytes come
        KeyCode Key;
        size_t Used;
    };
    const Case cases[] = {
        {"\x1b", DecodeResult::Complete, dos::key::Esc, 1},   // a lone Esc
        {"\x1bO", DecodeResult::Complete, Special(0x18), 2},  // Alt-O
        {"\x1b[", DecodeResult::Complete, dos::key::Esc, 1},  // Esc, then '['
        {"\x1b[1", DecodeResult::NotMine, {}, 3},
        {"\x1b[1;5", DecodeResult::NotMine, {}, 5},
        {"\x1b[[", DecodeResult::NotMine, {}, 3},
        {"\xc3", DecodeResult::NotMine, {}, 1},
        {"\xe2\x95", DecodeResult::NotMine, {}, 2},
    };
    for (const Case& c : cases) {
        KeyCode key;
        size_t used = 0;
        auto bytes = reinterpret_cast<const uint8_t*>(c.Bytes.data());
        EXPECT_EQ(dos::DecodeKey(bytes, c.Bytes.size(), false, &key, &used), DecodeResult::NeedMore)
            << Printable(c.Bytes);
        ASSERT_EQ(dos::DecodeKey(bytes, c.Bytes.size(), true, &key, &used), c.Final)
            << Printable(c.Bytes);
        EXPECT_EQ(used, c.Used) << Printable(c.Bytes);
        // The cases that end as NotMine have no key to compare, only a number of bytes to skip.
        if (c.Final == DecodeResult::Complete) {
            EXPECT_EQ(key, c.Key) << Printable(c.Bytes);
        }
    }
}

// NotMine still reports how many bytes to skip, and that must be at least 1 or a caller would meet
// the same bytes again. For C3h followed by x only the first byte goes, so the x survives as a
// key. C1h cannot begin a valid UTF-8 character, so it goes alone and leaves 81h for the next
// call.
TEST(DecodeKey, InputWithoutAPcKeyIsDropped) {
    struct Case {
        std::string Bytes;
        size_t Used;
    };
    const Case cases[] = {
        {"\x1b[I", 3},              // focus in
        {"\x1b[200~", 6},           // paste start
        {"\x1b[99~", 5},            // unknown key number
        {"\x1bOx", 3},              // unknown SS3 key
        {std::string(1, '\0'), 1},  // Ctrl-Space
        {"\xe2\x82\xac", 3},        // the euro sign has no CP437 byte
        {"\xe2\x98\xba", 3},        // a smiley glyph is not the control code 01h
        {"\xc1\x81", 1},            // overlong 'A'
        {"\xe0\x81\x81", 3},        // overlong 'A'
        {"\x80", 1},                // a stray continuation byte
        {"\xc3x", 1},               // a cut-off character followed by a key
    };
    for (const Case& c : cases) {
        KeyCode key;
        size_t used = 0;
        auto bytes = reinterpret_cast<const uint8_t*>(c.Bytes.data());
        EXPECT_EQ(dos::DecodeKey(bytes, c.Bytes.size(), false, &key, &used), DecodeResult::NotMine)
            << Printable(c.Bytes);
        EXPECT_EQ(used, c.Used) << Printable(c.Bytes);
    }
}

// The next key of what has arrived, decided at a given time (all times in ms).
TEST(NextArrivedKey, ALoneEscWaitsFromItsArrivalExceptWhereOnlyEscCounts) {
    using dos::LoneEsc;
    // The wait is 30 ms counted from Arrived: bytes that came at 100 have 10 ms left at 120 and
    // are settled at 130. IsEsc drops the wait for a single ESC byte only, so ESC [ and half a
    // character still wait under it. WaitMs is 0 once a key is complete, also when the time has
    // been overrun, as at 131.
    struct Case {
        const char* what;
        std::string Bytes;
        long long Arrived, Now;
        LoneEsc Rule;
        DecodeResult Result;
        KeyCode Key;
        int WaitMs;
    } cases[] = {
        {"lone Esc, just arrived",
         "\x1b",
         100,
         100,
         LoneEsc::Waits,
         DecodeResult::NeedMore,
         {},
         30},
        {"lone Esc, wait under way",
         "\x1b",
         100,
         120,
         LoneEsc::Waits,
         DecodeResult::NeedMore,
         {},
         10},
        {"lone Esc, wait over", "\x1b", 100, 130, LoneEsc::Waits, DecodeResult::Complete,
         dos::key::Esc, 0},
        {"lone Esc where only Esc counts", "\x1b", 100, 100, LoneEsc::IsEsc, DecodeResult::Complete,
         dos::key::Esc, 0},
        {"Esc and a letter is Alt", "\x1bx", 100, 100, LoneEsc::IsEsc, DecodeResult::Complete,
         Special(0x2D), 0},
        {"a partial sequence still waits",
         "\x1b[",
         100,
         110,
         LoneEsc::IsEsc,
         DecodeResult::NeedMore,
         {},
         20},
        {"a partial sequence, wait over", "\x1b[", 100, 131, LoneEsc::IsEsc, DecodeResult::Complete,
         dos::key::Esc, 0},
        {"a partial character waits as long",
         "\xc3",
         100,
         110,
         LoneEsc::IsEsc,
         DecodeResult::NeedMore,
         {},
         20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyCode key;
        size_t used = 0;
        // No case expects -1, so a wait that was left unset fails the comparison.
        int waitMs = -1;
        auto bytes = reinterpret_cast<const uint8_t*>(c.Bytes.data());
        ASSERT_EQ(dos::NextArrivedKey(bytes, c.Bytes.size(), c.Arrived, c.Now, c.Rule, &key, &used,
                                      &waitMs),
                  c.Result);
        EXPECT_EQ(waitMs, c.WaitMs);
        if (c.Result == DecodeResult::Complete) {
            EXPECT_EQ(key, c.Key);
        }
    }
}

// Each call is one arrival: all its bytes share one time and one arrival number.
void Arrive(dos::ArrivedInput& input, const std::string& bytes, long long atMs) {
    input.Add(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), atMs);
}

// Had the wait restarted when the bracket came at 20, Esc would be held until 50. Counting from
// the ESC byte itself gives it out at 30.
TEST(ArrivedInput, AnEscIsSettledByTheTimeItArrivedNotByWhatCameLater) {
    dos::ArrivedInput input;
    KeyCode key;
    uint64_t arrival = 0;
    Arrive(input, "\x1b", 0);
    Arrive(input, "[", 20);  // the rest of a sequence that never comes
    EXPECT_FALSE(input.TakeKey(29, dos::LoneEsc::Waits, &key, &arrival));
    EXPECT_EQ(input.WaitMs(29), 1);
    ASSERT_TRUE(input.TakeKey(30, dos::LoneEsc::Waits, &key, &arrival));
    EXPECT_EQ(key, dos::key::Esc);
    // The bracket needs no wait of its own: with the ESC gone it is an ordinary complete key at
    // the same moment.
    ASSERT_TRUE(input.TakeKey(30, dos::LoneEsc::Waits, &key, &arrival));
    EXPECT_EQ(key, Ordinary('['));
    EXPECT_TRUE(input.Empty());
    // With nothing held there is nothing to wait for, which is reported as -1, distinct from a
    // wait of 0.
    EXPECT_EQ(input.WaitMs(30), -1);
}

TEST(ArrivedInput, KeysThatCameTogetherAreTakenOneByOneWithTheirArrival) {
    dos::ArrivedInput input;
    Arrive(input, "\x1b[B\x1b[B\x1b[B\r", 5);  // a burst: Down Down Down Enter
    // Read right after the burst was added, the counter gives the number its keys must carry. The
    // space comes in a second call and so has the next number, however late the keys are taken.
    const uint64_t burst = input.Arrivals();
    Arrive(input, " ", 50);  // typed later
    const KeyCode expected[] = {Special(0x50), Special(0x50), Special(0x50), dos::key::Enter,
                                Ordinary(' ')};
    const uint64_t arrivals[] = {burst, burst, burst, burst, burst + 1};
    for (int i = 0; i < 5; ++i) {
        KeyCode key;
        uint64_t arrival = 0;
        ASSERT_TRUE(input.TakeKey(60, dos::LoneEsc::Waits, &key, &arrival)) << i;
        EXPECT_EQ(key, expected[i]) << i;
        EXPECT_EQ(arrival, arrivals[i]) << i;
    }
}

// A key typed after the mark can be taken past older ones that are still waiting. Down and Space
// stay in place, and so does y, because one call removes a single key.
TEST(ArrivedInput, OnlyTheFirstKeyTypedAfterAMarkIsTakenOut) {
    dos::ArrivedInput input;
    Arrive(input, "\x1b[B ", 0);  // Down and Space, typed before the mark
    const uint64_t mark = input.Arrivals();
    Arrive(input, "xy", 10);  // typed after it
    KeyCode key;
    ASSERT_TRUE(input.TakeKeyArrivedAfter(mark, 20, &key));
    EXPECT_EQ(key, Ordinary('x'));
    // With the mark at the latest arrival no key qualifies, although three are still waiting.
    EXPECT_FALSE(input.TakeKeyArrivedAfter(input.Arrivals(), 20, &key));
    std::string left;
    uint64_t arrival = 0;
    // Drains the rest into a string, with # for a special key: Down, Space and y give "# y".
    while (input.TakeKey(20, dos::LoneEsc::Waits, &key, &arrival))
        left += key.Class == 's' ? '#' : static_cast<char>(key.Code);
    EXPECT_EQ(left, "# y");
}

// Scan codes run on without gaps along each letter row, so the place in the row gives the code: P
// is the tenth key of its row, 10h + 9 = 19h. Upper and lower case must agree, and characters that
// are not letters give 0.
TEST(AltScanCode, EveryLetterHasThePcScanCode) {
    const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    const uint8_t firstScan[] = {0x10, 0x1E, 0x2C};  // the letter rows of the PC keyboard
    for (int r = 0; r < 3; ++r)
        for (int i = 0; rows[r][i]; ++i) {
            EXPECT_EQ(dos::AltScanCode(rows[r][i]), firstScan[r] + i) << rows[r][i];
            EXPECT_EQ(dos::AltScanCode(rows[r][i] + ('a' - 'A')), firstScan[r] + i) << rows[r][i];
        }
    EXPECT_EQ(dos::AltScanCode('1'), 0);
    EXPECT_EQ(dos::AltScanCode('['), 0);
}

// The key queue and its ran-dry flag outlive a single test, so they are cleared on both sides:
// before, against leftovers of other tests, and after, so that none are passed on.
class ScriptedKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        dos::UseHeadlessPresenter();
        dos::ClearKeys();
    }
    void TearDown() override { dos::ClearKeys(); }
};

TEST_F(ScriptedKeys, KeysComeInOrder) {
    dos::PushKeys({Special(dos::scan::Down), dos::key::Enter});
    dos::PushText("ab");
    // Neither this count nor KeyPressed takes a key out: all four still come from GetKey below. A
    // key compares as its class letter, s for special or n for ordinary, followed by its code.
    EXPECT_EQ(dos::PendingKeys(), 4u);
    EXPECT_TRUE(dos::KeyPressed());
    EXPECT_TRUE(dos::GetKey() == "s\x50");
    EXPECT_TRUE(dos::GetKey() == "n\r");
    EXPECT_TRUE(dos::GetKey() == "na");
    EXPECT_TRUE(dos::GetKey() == "nb");
    EXPECT_FALSE(dos::KeyPressed());
    // Draining the queue and asking once whether a key is pressed does not yet count as running
    // dry.
    EXPECT_FALSE(dos::KeyQueueRanDry());
}

// A special key takes two raw reads, first 0 and then the scan code. Between them KeyPressed must
// stay true, or a program that checks before the second read would miss the code.
TEST_F(ScriptedKeys, RawReadsGiveSpecialKeysAsZeroAndScanCode) {
    dos::PushKeys({Ordinary('y'), Special(dos::scan::F10), Ordinary('n')});
    EXPECT_EQ(dos::ReadRawChar(), 'y');
    EXPECT_EQ(dos::ReadRawChar(), 0);
    EXPECT_TRUE(dos::KeyPressed());  // the scan code is still waiting
    EXPECT_EQ(dos::ReadRawChar(), dos::scan::F10);
    EXPECT_EQ(dos::ReadRawChar(), 'n');
}

// GetKey and ReadRawChar share the same turn: after Esc and Alt-X from GetKey, the raw reads begin
// with Esc again (27) and then give Alt-X as 0 and its scan code. ClearKeys also resets the
// ran-dry flag.
TEST_F(ScriptedKeys, AnEmptyQueuePressesEscAndAltXByTurns) {
    EXPECT_TRUE(dos::GetKey() == "n\x1b");
    EXPECT_TRUE(dos::GetKey() == "s\x2D");
    EXPECT_EQ(dos::ReadRawChar(), 27);
    EXPECT_EQ(dos::ReadRawChar(), 0);
    EXPECT_EQ(dos::ReadRawChar(), dos::scan::AltX);
    EXPECT_TRUE(dos::KeyQueueRanDry());
    dos::ClearKeys();
    EXPECT_FALSE(dos::KeyQueueRanDry());
}

TEST_F(ScriptedKeys, PollingAnEmptyQueueForEverRunsDry) {
    bool pressed = false;
    // A program may poll KeyPressed without ever reading, so on an empty queue it has to turn true
    // at some point. The limit makes a failure end the test instead of hanging it.
    for (long i = 0; i < 2000000 && !pressed; ++i) pressed = dos::KeyPressed();
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(dos::KeyQueueRanDry());
}

// The endless loop can end only by the process dying, which EXPECT_DEATH confines to a child
// process, matching its error output against "ran dry". The statement does its own setup because
// this test does not use the fixture.
TEST(ScriptedKeysDeathTest, AProgramThatNeverStopsWaitingIsAborted) {
    EXPECT_DEATH(
        {
            dos::UseHeadlessPresenter();
            dos::ClearKeys();
            for (;;) dos::GetKey();
        },
        "ran dry");
}

}  // namespace
