#pragma once
// The float text: how a 64-bit float becomes decimal text everywhere it is written (the compact
// writer, JSON values written back, and the "floating point `{}`" word of reading errors).
//
// Shortest digits that read back as the same float; plain notation for decimal exponents -5 to
// 15 (5.0, 0.1, 1000000000000000.0, 0.00001, -0.0), scientific otherwise (1e+16, 1e-6, 2.5e-7,
// 1.8446744073709552e+19). Non-finite values are written NaN, inf and -inf (callers that write
// JSON write null instead).

#include <string>

namespace tide_link {

// Appends the float text of `value` to `out`.
void write_float_text(std::string& out, double value);
std::string float_text(double value);

}  // namespace tide_link
