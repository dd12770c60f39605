/*
 * Appends a double as decimal text, using the fewest digits that read back as the same value. The
 * number is split into its digits and a decimal exponent, and the exponent picks plain or
 * scientific notation.
 */
#include "tide_link/json/float_text.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace tide_link {

void write_float_text(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  // signbit also catches negative zero, which is written as -0.0.
  if (std::signbit(value)) out.push_back('-');
  value = std::fabs(value);
  if (value == 0.0) {
    out += "0.0";
    return;
  }

  // Shortest round-trip digits in the form d[.ddd]e[+-]x.
  char buffer[32];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  (void)ec;  // cannot fail: the buffer holds any double
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t e_pos = text.find('e');
  char digit_buffer[24];
  std::size_t digit_length = 0;
  digit_buffer[digit_length++] = text[0];
  // Starts at 2 to skip the point; for 5e+00 the loop doesn't run.
  for (std::size_t i = 2; i < e_pos; ++i) digit_buffer[digit_length++] = text[i];
  const std::string_view digits(digit_buffer, digit_length);
  int exponent = 0;
  // from_chars rejects a leading plus sign but reads a minus, so only the plus is skipped.
  std::from_chars(text.data() + e_pos + (text[e_pos + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  exponent);
  const int digit_count = static_cast<int>(digits.size());

  if (exponent >= -5 && exponent <= 15) {
    if (exponent < 0) {
      out += "0.";
      // 0.00015 has digits 15 and exponent -4, so three zeros follow the point.
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else if (digit_count > exponent + 1) {
      // 123.45 has digits 12345 and exponent 2, so the point goes after three digits.
      out += digits.substr(0, static_cast<std::size_t>(exponent + 1));
      out.push_back('.');
      out += digits.substr(static_cast<std::size_t>(exponent + 1));
    } else {
      out += digits;
      // 1200 has digits 12 and exponent 3, so two zeros are added, giving 1200.0.
      out.append(static_cast<std::size_t>(exponent + 1 - digit_count), '0');
      out += ".0";
    }
    return;
  }
  // 1.5e16 becomes 1.5e+16 and 1e-7 stays 1e-7, with no padding of the exponent.
  out.push_back(digits[0]);
  if (digit_count > 1) {
    out.push_back('.');
    out += digits.substr(1);
  }
  out.push_back('e');
  out.push_back(exponent < 0 ? '-' : '+');
  out += std::to_string(exponent < 0 ? -exponent : exponent);
}

std::string float_text(double value) {
  std::string out;
  write_float_text(out, value);
  return out;
}

}  // namespace tide_link
