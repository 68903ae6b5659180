#pragma once
// Field helpers of the simulated printers that answer fixed-width replies.
#include <cstdint>
#include <string>

namespace sim::campos {

// v (0 when negative) with leading zeros to n digits; a longer number keeps its last n digits.
std::string Zeros(int64_t v, size_t n);
// Cut or filled with blanks on the right to exactly n characters.
std::string Pad(const std::string& s, size_t n);
// Writes t into d from the 1-based position pos, growing d with blanks as needed.
void Poe(std::string& d, size_t pos, const std::string& t);
// The digits as a number; -1 when empty or not all digits.
int64_t Num(const std::string& s);
bool Comeca(const std::string& s, const char* prefixo);

}  // namespace sim::campos
