// Reading the headless console's video memory, for the tests and the key fuzzer alike (no
// test framework needed).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos/console.h"

namespace qtest {

std::string Row(int y);                      // the 80 character bytes of row y
std::string RowSpan(int y, int x1, int x2);  // columns x1..x2 of row y
std::string Trimmed(const std::string& s);   // without trailing blanks
uint8_t CharAt(int x, int y);
int ForeAt(int x, int y);
int BackAt(int x, int y);
std::vector<dos::Cell> Snapshot();  // all 2000 cells
bool SameScreen(const std::vector<dos::Cell>& a, const std::vector<dos::Cell>& b);

}  // namespace qtest
