// quorvel-makemod FILE [VARIANT]: writes a small, valid four-channel ProTracker module
// ("M.K.") of about 4 KB: one pattern with a short tune, one looped square-wave sample.
// VARIANT (a number, 0 by default) picks the tune and the title, so several generated files
// sound and look different. Used by the demo and the end-to-end tests.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int Rows = 64;
constexpr int Channels = 4;
constexpr int SampleBytes = 2048;
constexpr int TitleBytes = 20;
constexpr int SampleSlots = 31;

// Amiga periods of one octave, C to B (the middle octave of ProTracker).
constexpr uint16_t Periods[12] = {428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226};

void PutBigEndian16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value & 0xFF));
}

void PutText(std::vector<uint8_t>& out, const std::string& text, size_t width) {
    for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? text[i] : 0);
}

// The one sample: name, length in words, finetune 0, volume 48, looped over its whole length.
void PutSampleHeader(std::vector<uint8_t>& out) {
    PutText(out, "square", 22);
    PutBigEndian16(out, SampleBytes / 2);
    out.push_back(0);
    out.push_back(48);
    PutBigEndian16(out, 0);
    PutBigEndian16(out, SampleBytes / 2);
}

// A note cell: sample 1 at the given period, no effect.
void PutNote(std::vector<uint8_t>& out, uint16_t period) {
    out.push_back(static_cast<uint8_t>((period >> 8) & 0x0F));
    out.push_back(static_cast<uint8_t>(period & 0xFF));
    out.push_back(0x10);
    out.push_back(0);
}

void PutEmptyCell(std::vector<uint8_t>& out) {
    for (int i = 0; i < 4; ++i) out.push_back(0);
}

// A note every fourth row on channel 1, a bass note every sixteenth on channel 2; the
// variant shifts the melody through the scale.
void PutPattern(std::vector<uint8_t>& out, int variant) {
    for (int row = 0; row < Rows; ++row) {
        for (int channel = 0; channel < Channels; ++channel) {
            if (channel == 0 && row % 4 == 0) {
                PutNote(out, Periods[(row / 4 * 5 + variant * 7) % 12]);
            } else if (channel == 1 && row % 16 == 0) {
                PutNote(out, static_cast<uint16_t>(Periods[(variant + row / 16 * 3) % 12] * 2));
            } else {
                PutEmptyCell(out);
            }
        }
    }
}

std::vector<uint8_t> BuildModule(int variant) {
    std::vector<uint8_t> out;
    PutText(out, "quorvel demo " + std::to_string(variant), TitleBytes);
    PutSampleHeader(out);
    for (int i = 1; i < SampleSlots; ++i) {
        PutText(out, "", 22);
        PutBigEndian16(out, 0);
        out.push_back(0);
        out.push_back(0);
        PutBigEndian16(out, 0);
        PutBigEndian16(out, 1);  // loop length 1 word: no loop
    }
    out.push_back(1);                                // song length: one position
    out.push_back(127);                              // restart byte, as ProTracker writes it
    for (int i = 0; i < 128; ++i) out.push_back(0);  // every position plays pattern 0
    for (char c : std::string("M.K.")) out.push_back(static_cast<uint8_t>(c));
    PutPattern(out, variant);
    for (int i = 0; i < SampleBytes; ++i) out.push_back(i % 32 < 16 ? 0x40 : 0xC0);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: quorvel-makemod FILE [VARIANT]\n");
        return 2;
    }
    const int variant = argc == 3 ? std::atoi(argv[2]) : 0;
    const std::vector<uint8_t> module = BuildModule(variant < 0 ? -variant : variant);
    FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::fprintf(stderr, "quorvel-makemod: cannot write %s: %s\n", argv[1],
                     std::strerror(errno));
        return 1;
    }
    const bool written = std::fwrite(module.data(), 1, module.size(), f) == module.size();
    if (std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "quorvel-makemod: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
