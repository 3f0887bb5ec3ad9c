/*
 * Writes configuration files into a test's temporary drives, runs start-up on them and checks
 * either the globals it fills (ConfigTable, FileMask, InitialDir, CurrentDir) or the message it
 * prints when it refuses. StartWith does this for a file in the program folder; tests that need
 * that file missing, unopenable or elsewhere prepare the tree themselves and call Start. Several
 * starts share one fixture within a test, so the expectations also depend on each start setting
 * the globals anew.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dos/faults.h"
#include "panel/panel.h"
#include "player/player.h"
#include "shell/globals.h"
#include "shell/shell.h"
#include "support/fixture.h"

namespace {

using namespace std::string_literals;

class ConfigFileTest : public qtest::ShellTest {
  protected:
    // The base SetUp comes first, since MakeTree needs the temporary root it creates. The last
    // folder's name is split after \x89 because the D that follows is a hex digit and would be
    // read as part of the escape.
    void SetUp() override {
        ShellTest::SetUp();
        MakeTree({{"c/MUSIC/COLLECT/ROCKROLL/"},
                  {"d/"},
                  {"c/\xc3\x89"
                   "DIR/"}});
    }

    // Starts with this configuration file; returns what start-up printed.
    std::string StartWith(const std::string& text, bool* started,
                          std::initializer_list<const char*> args = {}) {
        // The file has to be in place before Start, which reads it. The capture is opened only
        // around the start and closed by fetching the text, because googletest allows one stdout
        // capture at a time.
        WriteConfig(text);
        testing::internal::CaptureStdout();
        *started = Start(args);
        return testing::internal::GetCapturedStdout();
    }
};

// Each row is one whole file with the state it must leave behind. Rows that name no mask or
// directory expect *.* and C:\, even when the row before set others.
TEST_F(ConfigFileTest, PlayerLinesAndKeys) {
    // The texts, commands and arguments are std::string because one row carries a NUL inside them,
    // where a plain C string would end.
    struct Case {
        std::string label, text;
        int count;
        std::string command, arguments;  // of the last player line taken
        const char* mask;
        const char* initialDir;
    };
    // Ten player lines for a table that takes nine: I 9 is the last one kept and J 10 is dropped,
    // while a key line after them still counts.
    const std::string ten =
        "A 1\r\nB 2\r\nC 3\r\nD 4\r\nE 5\r\nF 6\r\nG 7\r\nH 8\r\nI 9\r\nJ 10\r\n";
    // With "P " in front the line has 80 characters. Cut to 75, it leaves 75 - 2 = 73 of the x's
    // as arguments.
    const std::string longArgs(78, 'x');
    std::string utf8Args;
    // Each é is two bytes in UTF-8 and one in CP437. The limit of 75 counts converted characters,
    // so 73 of them remain after "P "; a cut at 75 bytes would leave 36 and a half.
    for (int i = 0; i < 100000; ++i) utf8Args += "\xc3\xa9";
    // The mask is cut before its blanks go: " A B C D E F G" has 14 characters, the first 12 end
    // at F, and without blanks that is ABCDEF. A value of blanks alone gives an empty mask, while
    // no value at all keeps *.*. A line that starts with a blank or a tab counts as a comment, and
    // so does one that starts with ; or {.
    const Case cases[] = {
        {"CR LF", "C:\\PLAY.EXE -q\r\n", 1, "C:\\PLAY.EXE", "-q", "*.*", "C:\\"},
        {"LF alone", "A 1\nB 2\n", 2, "B", "2", "*.*", "C:\\"},
        {"CR alone", "A 1\rB 2\r", 2, "B", "2", "*.*", "C:\\"},
        {"no line end", "A 1", 1, "A", "1", "*.*", "C:\\"},
        {"empty lines", "\r\n\r\nA 1\r\n\r\n\r\n", 1, "A", "1", "*.*", "C:\\"},
        {"comments", "; x\r\n{ y\r\n z w\r\n\tq r\r\nP\r\n", 1, "P", "", "*.*", "C:\\"},
        {"blanks kept", "PLAY   -a  -b ", 1, "PLAY", "  -a  -b ", "*.*", "C:\\"},
        {"tab separates", "PLAY\t-q x", 1, "PLAY", "-q x", "*.*", "C:\\"},
        {"case kept", "c:\\Bin\\Play /Loop", 1, "c:\\Bin\\Play", "/Loop", "*.*", "C:\\"},
        {"nine taken", ten, 9, "I", "9", "*.*", "C:\\"},
        {"key lines after nine", ten + "DEFAULT_FILE_MASK=*.MOD", 9, "I", "9", "*.MOD", "C:\\"},
        {"75 characters", "P " + longArgs, 1, "P", std::string(73, 'x'), "*.*", "C:\\"},
        {"mask", "P\r\ndefault_file_mask=*.mod\r\n", 1, "P", "", "*.MOD", "C:\\"},
        {"mask cut to 12 before blanks", "DEFAULT_FILE_MASK= A B C D E F G\r\nP", 1, "P", "",
         "ABCDEF", "C:\\"},
        {"mask blanks only", "DEFAULT_FILE_MASK=   \r\nP", 1, "P", "", "", "C:\\"},
        {"mask empty", "DEFAULT_FILE_MASK=\r\nP", 1, "P", "", "*.*", "C:\\"},
        {"last mask wins", "DEFAULT_FILE_MASK=*.A\r\nP\r\nDEFAULT_FILE_MASK=*.B", 1, "P", "", "*.B",
         "C:\\"},
        {"blank before =", "DEFAULT_FILE_MASK =*.MOD", 1, "DEFAULT_FILE_MASK", "=*.MOD", "*.*",
         "C:\\"},
        {"directory", "Default_Directory=c:\\music\r\nP", 1, "P", "", "*.*", "C:\\MUSIC\\"},
        {"long directory", "DEFAULT_DIRECTORY=C:\\MUSIC\\COLLECT\\ROCKROLL\r\nP", 1, "P", "", "*.*",
         "C:\\MUSIC\\COLLECT\\ROCKROLL\\"},
        {"directory blanks dropped", "DEFAULT_DIRECTORY= C:\\MU SIC \r\nP", 1, "P", "", "*.*",
         "C:\\MUSIC\\"},
        {"directory missing", "DEFAULT_DIRECTORY=C:\\NONE\r\nP", 1, "P", "", "*.*", "C:\\"},
        {"earlier directory stays", "DEFAULT_DIRECTORY=D:\\\r\nDEFAULT_DIRECTORY=C:\\NONE\r\nP", 1,
         "P", "", "*.*", "D:\\"},
        {"Ctrl-Z ends the file", "A 1\r\nB 2\x1A\r\nC 3\r\n", 2, "B", "2", "*.*", "C:\\"},
        // A file of UTF-8 is read as that, any other as CP437; the program holds CP437.
        {"UTF-8",
         "DEFAULT_DIRECTORY=C:\\\xc3\x89"
         "DIR\r\n/home/jos\xc3\xa9/play -\xc3\xa9",
         1, "/home/jos\x82/play", "-\x82", "*.*",
         "C:\\\x90"
         "DIR\\"},
        {"CP437",
         "DEFAULT_DIRECTORY=C:\\\x90"
         "DIR\r\n/home/jos\x82/play -\x82",
         1, "/home/jos\x82/play", "-\x82", "*.*",
         "C:\\\x90"
         "DIR\\"},
        {"75 characters of UTF-8", "P " + utf8Args, 1, "P", std::string(73, '\x82'), "*.*", "C:\\"},
        {"a NUL is kept", "P -a"s + '\0' + "b", 1, "P", "-a"s + '\0' + "b", "*.*", "C:\\"},
        // A UTF-8 byte order mark in front of the first line is no part of it.
        {"mark before a comment", "\xEF\xBB\xBF; my players\r\nA 1\r\nB 2\r\n", 2, "B", "2", "*.*",
         "C:\\"},
        {"mark before a key line",
         "\xEF\xBB\xBF"
         "DEFAULT_FILE_MASK=*.MOD\r\nP\r\n",
         1, "P", "", "*.MOD", "C:\\"},
        {"mark in a file of CP437",
         "\xEF\xBB\xBF"
         "A \x82\r\n",
         1, "A", "\x82", "*.*", "C:\\"},
        {"a mark alone is no mark",
         "\xEF\xBB"
         "A 1\r\n",
         1,
         "\xEF\xBB"
         "A",
         "1", "*.*", "C:\\"},
    };
    for (const Case& c : cases) {
        bool started = false;
        // A good start prints nothing, so any text here is a refusal or a stray message.
        EXPECT_EQ(StartWith(c.text, &started), "") << c.label;
        // Without a start the table holds nothing worth comparing, so the test ends here instead
        // of reporting a string of follow-on failures.
        ASSERT_TRUE(started) << c.label;
        EXPECT_EQ(ConfigCount, c.count) << c.label;
        // The table counts from 1, so the count is also the index of the last line taken.
        EXPECT_EQ(ConfigTable[c.count].Command, c.command) << c.label;
        EXPECT_EQ(ConfigTable[c.count].Arguments, c.arguments) << c.label;
        EXPECT_EQ(FileMask, c.mask) << c.label;
        EXPECT_EQ(InitialDir, c.initialDir) << c.label;
        // Start-up must also have moved into the initial directory, not just recorded it.
        EXPECT_EQ(CurrentDir, c.initialDir) << c.label;
    }
}

TEST_F(ConfigFileTest, CommandLineDirectoryOverridesTheFile) {
    bool started = false;
    StartWith("DEFAULT_DIRECTORY=C:\\MUSIC\r\nP", &started, {"D:\\"});
    ASSERT_TRUE(started);
    EXPECT_EQ(InitialDir, "D:\\");
    StartWith("DEFAULT_DIRECTORY=C:\\NONE\r\nP", &started, {"C:\\MUSIC"});
    EXPECT_EQ(InitialDir, "C:\\MUSIC\\");
}

TEST_F(ConfigFileTest, NoUsableLinesStopsStartUp) {
    const std::string noLines =
        "\nThere are no usable configuration lines in the configuration file.\n"
        "(C:\\QUORVEL\\QUORVEL.CFG)\n";
    // Each text lacks a player line for another reason: nothing at all, empty lines, comments,
    // indented lines, key lines alone, and a Ctrl-Z that ends the file before its first line.
    const std::string files[] = {
        "",
        "\r\n\r\n\r\n",
        "; comment\r\n{ comment\r\n",
        " PLAY.EXE -q\r\n\tPLAY.EXE\r\n",
        "DEFAULT_DIRECTORY=C:\\MUSIC\r\nDEFAULT_FILE_MASK=*.MOD\r\n",
        "\x1A"
        "PLAY.EXE\r\n",
    };
    for (const std::string& text : files) {
        // Set to true beforehand, so that the false checked below can only come from Start.
        bool started = true;
        EXPECT_EQ(StartWith(text, &started), noLines) << text;
        EXPECT_FALSE(started) << text;
        // A refused start returns the user to the prompt, which needs its cursor.
        EXPECT_TRUE(dos::CursorVisible());
    }
}

TEST_F(ConfigFileTest, MissingFileStopsStartUp) {
    // The fixture's SetUp wrote this file. StartWith would write it again, so this test calls
    // Start directly.
    ASSERT_EQ(std::remove(Host("c/QUORVEL/QUORVEL.CFG").c_str()), 0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Start());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nYou need the configuration file 'QUORVEL.CFG' in the QUORVEL.EXE directory.\n"
              "(C:\\QUORVEL\\QUORVEL.CFG)\n");
}

TEST_F(ConfigFileTest, ProgramOnNoDriveNeverReadsTheWorkingDirectorysFile) {
    // Beside the program and in the working directory (C:\) alike: neither may be read.
    MakeTree({{"outside/"}});
    // Start maps the drives by program_ and passes it as the program's name, so it has to change
    // before the start. The folder lies beside c, d and e, and no drive covers it; the message can
    // therefore show only the host path.
    program_ = Host("outside/QUORVEL");
    WriteHostFile("outside/QUORVEL", "");
    WriteHostFile("outside/QUORVEL.CFG", "OUTSIDE.EXE\r\n");
    // Both decoys hold a valid player line, so reading either one would show up as a start or a
    // count above 0.
    WriteHostFile("c/QUORVEL.CFG", "WORKDIR.EXE\r\n");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Start());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nYou need the configuration file 'QUORVEL.CFG' in the QUORVEL.EXE directory.\n(" +
                  program_ + " lies on no drive; map a drive to its directory)\n");
    EXPECT_EQ(ConfigCount, 0);
}

// The program's own files lie in its folder, and a path cut short would name another file:
// a folder too deep for the longest of them, the list file, stops the start-up, and the
// message shows the folder's whole path.
TEST_F(ConfigFileTest, AProgramFolderTooDeepForItsFilesStopsStartUp) {
    const std::string tooLong =
        "\nThe path of the QUORVEL.EXE directory is too long: it may have at most 243 "
        "characters.\n(";
    // 243 is the longest folder path allowed and 244 the first one refused; the other two lie
    // further beyond the limit.
    for (size_t length : {243, 244, 255, 270}) {
        // C:\ABCDEFGH\... up to the length: the DOS path of the folder with its last '\'.
        std::string host = "c", dos = "C:\\";
        // Each round adds 9 characters, and the loop stops while 1 to 9 are still to come. For
        // 243, 26 rounds bring dos from 3 to 237; five Z's and the backslash make up the rest. A
        // length such as 247 would leave no room for a name in last, so lengths of that kind do
        // not belong in the list.
        while (dos.size() + 9 < length) {
            host += "/ABCDEFGH";
            dos += "ABCDEFGH\\";
        }
        std::string last(length - dos.size() - 1, 'Z');
        host += "/" + last;
        dos += last + "\\";
        ASSERT_EQ(dos.size(), length);
        MakeTree({{host + "/"}});
        WriteHostFile(host + "/QUORVEL", "");
        WriteHostFile(host + "/QUORVEL.CFG", "PLAY.EXE\r\n");
        program_ = Host(host + "/QUORVEL");
        testing::internal::CaptureStdout();
        bool started = Start();
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(started, length == 243) << length;
        if (started) {
            EXPECT_EQ(printed, "");
            // At the limit both paths must be whole, with nothing cut from the folder or the file
            // name.
            EXPECT_EQ(ListPath, dos + ListFileName);
            EXPECT_EQ(ConfigPath, dos + "QUORVEL.CFG");
        } else {
            EXPECT_EQ(printed, tooLong + dos + ")\n") << length;
        }
    }
}

// The user's own file comes before the program folder's, read by its host path wherever it
// lies; where it is missing the program folder's is read as it always was.
TEST_F(ConfigFileTest, TheUsersOwnFileComesFirst) {
    // An empty ConfigHome stands for a relative path in the variable, and a UserFile ending in a
    // slash for a folder of that name.
    struct Case {
        const char* Label;
        const char* ConfigHome;  // XDG_CONFIG_HOME under the root; nullptr: unset
        const char* Home;        // HOME under the root
        const char* UserFile;    // written under the root; nullptr: none
        const char* Command;     // of the first player line
    };
    const Case cases[] = {
        {"the user's file", "config", "home", "config/quorvel/QUORVEL.CFG", "USER.EXE"},
        {"none: the program folder's", "config", "home", nullptr, "C:\\PLAYER\\PLAY.EXE"},
        {"a folder in its place", "config", "home", "config/quorvel/QUORVEL.CFG/",
         "C:\\PLAYER\\PLAY.EXE"},
        {"on a drive", "c/CFG", "home", "c/CFG/quorvel/QUORVEL.CFG", "USER.EXE"},
        {"XDG_CONFIG_HOME unset", nullptr, "home", "home/.config/quorvel/QUORVEL.CFG", "USER.EXE"},
        {"XDG_CONFIG_HOME relative", "", "home", "home/.config/quorvel/QUORVEL.CFG", "USER.EXE"},
        {"HOME's when XDG_CONFIG_HOME is set", "config", "home", "home/.config/quorvel/QUORVEL.CFG",
         "C:\\PLAYER\\PLAY.EXE"},
    };
    // The fixture's TearDown does not restore HOME, so this test does. The value is copied because
    // setenv may invalidate the pointer that getenv returned.
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const Case& c : cases) {
        // The rows share one root, so a user's file left by an earlier row would be found by a
        // later one.
        std::filesystem::remove_all(Host("config"));
        std::filesystem::remove_all(Host("home"));
        std::filesystem::remove_all(Host("c/CFG"));
        if (c.ConfigHome == nullptr) {
            unsetenv("XDG_CONFIG_HOME");
        } else {
            setenv("XDG_CONFIG_HOME",
                   *c.ConfigHome ? Host(c.ConfigHome).c_str() : "relative/config", 1);
        }
        setenv("HOME", Host(c.Home).c_str(), 1);
        if (c.UserFile != nullptr && std::string_view(c.UserFile).ends_with('/')) {
            MakeTree({{c.UserFile}});
        } else if (c.UserFile != nullptr) {
            WriteHostFile(c.UserFile, "\xEF\xBB\xBF; my players\r\nUSER.EXE -q\r\n");
        }
        bool started = false;
        // The program folder's file is there in every row with a different player, so the first
        // command tells which of the two files was read.
        EXPECT_EQ(StartWith("C:\\PLAYER\\PLAY.EXE /q\r\n", &started), "") << c.Label;
        // A failure here must not leave the test, or HOME would stay changed; hence EXPECT and not
        // ASSERT.
        EXPECT_TRUE(started) << c.Label;
        EXPECT_EQ(ConfigTable[1].Command, c.Command) << c.Label;
    }
    setenv("HOME", savedHome.c_str(), 1);
}

// A user's file without player lines stops start-up: the program folder's file, which does have
// one, is not used instead. The message gives the user's file by its host path.
TEST_F(ConfigFileTest, TheUsersOwnFileIsNamedWhereItHasNoLines) {
    WriteHostFile("config/quorvel/QUORVEL.CFG", "; no players yet\r\n");
    bool started = true;
    EXPECT_EQ(StartWith("C:\\PLAYER\\PLAY.EXE /q\r\n", &started),
              "\nThere are no usable configuration lines in the configuration file.\n(" +
                  Host("config/quorvel/QUORVEL.CFG") + ")\n");
    EXPECT_FALSE(started);
    // Without the program folder's file the user's is still read.
    ASSERT_EQ(std::remove(Host("c/QUORVEL/QUORVEL.CFG").c_str()), 0);
    WriteHostFile("config/quorvel/QUORVEL.CFG", "USER.EXE\r\n");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Start());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(ConfigTable[1].Command, "USER.EXE");
}

// A file that is there but cannot be opened is told as that, with the host's reason, and the
// program ends with status 1: its lines may be fine. A named pipe is never opened for
// reading (it could block).
TEST_F(ConfigFileTest, FileThatCannotBeOpenedIsToldWithItsCause) {
    struct Case {
        const char* label;
        int error;  // the open fails so; 0 for the named pipe
        const char* cause;
    };
    const Case cases[] = {
        {"no descriptor left", EMFILE, "Too many open files"},
        {"no permission", EACCES, "Permission denied"},
        {"named pipe", 0, "Not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears the file from SetUp or from the row before. The named pipe could not be created
        // while a file has its name.
        ASSERT_EQ(std::remove(Host("c/QUORVEL/QUORVEL.CFG").c_str()), 0);
        if (c.error) {
            WriteConfig("PLAY.EXE\r\n");
            // Set up just before the start, so that the open it hits is the one start-up makes.
            dos::faults::FailCall(dos::faults::Call::Open, 1, c.error);
        } else {
            MakeTree({{"c/QUORVEL/QUORVEL.CFG", 0, qtest::Fifo}});
        }
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Start());
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "\nThe configuration file cannot be opened: "s + c.cause +
                      ".\n(C:\\QUORVEL\\QUORVEL.CFG)\n");
        EXPECT_EQ(ExitStatus, 1);
        EXPECT_EQ(ConfigCount, 0);
        // Takes back the planned failure, so that it cannot reach the next row.
        dos::faults::Reset();
    }
}

TEST_F(ConfigFileTest, HostileBytesNeverCrash) {
    std::string binary;
    // 7919 is odd, so 256 steps in a row go through all byte values once, and 4096 bytes hold each
    // value 16 times. The data is the same on every run, so a crash can be repeated.
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919 + 13) % 256);
    const std::string files[] = {
        binary,
        "\0\0\0PLAY\0 x\r\n"s,
        std::string(10000, 'P') + "\r\nQ 1\r\n",
        "DEFAULT_DIRECTORY=" + std::string(10000, '\\') + "\r\nP\r\n",
        "DEFAULT_DIRECTORY=..\\..\\..\\" + std::string(200, '.') + "\r\nP\r\n",
        "DEFAULT_FILE_MASK=" + std::string(10000, '*') + "\r\nP\r\n",
    };
    for (const std::string& text : files) {
        bool started = false;
        StartWith(text, &started);
        // Whether such a file starts the program is left open; the table's limit holds either way,
        // and the length limits are checked where it does start.
        EXPECT_LE(ConfigCount, 9);
        if (started) {
            EXPECT_GE(ConfigCount, 1);
            EXPECT_LE(ConfigTable[1].Command.Length(), 75u);
            EXPECT_LE(FileMask.Length(), 12u);
        }
    }
    bool started = false;
    // The rest of an overlong line is dropped, not carried on as further lines: 10000 P's give one
    // entry of 75, and Q is the second.
    StartWith(std::string(10000, 'P') + "\r\nQ 1\r\n", &started);
    EXPECT_EQ(ConfigTable[1].Command, std::string(75, 'P'));
    EXPECT_EQ(ConfigTable[2].Command, "Q");
}

}  // namespace
