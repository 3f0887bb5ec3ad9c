/*
 * Reads the console's cells back as strings, colour numbers and whole-screen copies, with rows and
 * columns counted from 1.
 */
#include "support/screen_reading.h"

namespace qtest {

std::string Row(int y) {
    return RowSpan(y, 1, dos::ScreenColumns);
}

std::string RowSpan(int y, int x1, int x2) {
    std::string s;
    for (int x = x1; x <= x2; ++x) s += static_cast<char>(dos::GetCell(x, y).Char);
    return s;
}

// A string of blanks alone becomes empty, which is how a blank slot matches an empty name.
std::string Trimmed(const std::string& s) {
    size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

uint8_t CharAt(int x, int y) {
    return dos::GetCell(x, y).Char;
}
int ForeAt(int x, int y) {
    return dos::GetCell(x, y).Attr & 0x0F;
}
// Bits 4 to 6 hold the background and bit 7 is masked off: attribute 0x4E reads as 14 on 4.
int BackAt(int x, int y) {
    return (dos::GetCell(x, y).Attr >> 4) & 0x07;
}

std::vector<dos::Cell> Snapshot() {
    std::vector<dos::Cell> cells;
    for (int y = 1; y <= dos::ScreenRows; ++y)
        for (int x = 1; x <= dos::ScreenColumns; ++x) cells.push_back(dos::GetCell(x, y));
    return cells;
}

// Sizes are compared first so that one index is valid in both copies.
bool SameScreen(const std::vector<dos::Cell>& a, const std::vector<dos::Cell>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].Char != b[i].Char || a[i].Attr != b[i].Attr) return false;
    return true;
}

}  // namespace qtest
