// Checks on the boxes and centred lines the file operations draw: a box by its four corners
// and its frame colour on black, a line by its text between the frame columns and the colour
// of its first character.
#pragma once

#include <cstdint>
#include <string>

#include "support/fixture.h"

namespace qtest {

constexpr uint8_t TopLeft = 0xC9, TopRight = 0xBB, BottomLeft = 0xC8, BottomRight = 0xBC;

// The text between the frame columns x1 and x2 of row y, without the blanks around it.
inline std::string Inside(int y, int x1, int x2) {
    std::string s = Trimmed(RowSpan(y, x1 + 1, x2 - 1));
    size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

inline void ExpectBox(int x1, int y1, int x2, int y2, int colour) {
    EXPECT_EQ(CharAt(x1, y1), TopLeft) << x1 << "," << y1;
    EXPECT_EQ(CharAt(x2, y1), TopRight) << x2 << "," << y1;
    EXPECT_EQ(CharAt(x1, y2), BottomLeft) << x1 << "," << y2;
    EXPECT_EQ(CharAt(x2, y2), BottomRight) << x2 << "," << y2;
    EXPECT_EQ(ForeAt(x1, y1), colour) << x1 << "," << y1;
    EXPECT_EQ(BackAt(x1, y1), 0) << x1 << "," << y1;
}

// The centred text of row y between x1 and x2, and the colour of its first character.
inline void ExpectLine(int y, int x1, int x2, const std::string& text, int colour) {
    EXPECT_EQ(Inside(y, x1, x2), text) << "row " << y;
    std::string row = RowSpan(y, x1 + 1, x2 - 1);
    size_t first = row.find_first_not_of(' ');
    if (first != std::string::npos) {
        EXPECT_EQ(ForeAt(x1 + 1 + static_cast<int>(first), y), colour) << "row " << y;
    }
}

}  // namespace qtest
