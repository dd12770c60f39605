// Writes the damaged copy of a font that the window smoke test runs with: face FACE of SOURCE
// with its glyph for 日 (U+65E5) replaced by a triangle far larger than its em square.
//
//   write_damaged_font SOURCE FACE OUTPUT
//
// Exit code 0 when OUTPUT was written.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "altered_font/altered_font.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: write_damaged_font SOURCE FACE OUTPUT\n", stderr);
    return 2;
  }
  std::ifstream source(argv[1], std::ios::binary);
  std::string font((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
  auto damaged = test_support::with_triangle_glyph(std::move(font), std::atoi(argv[2]), U'\u65E5',
                                                   {-16000, -16000}, {16000, -16000}, {0, 16000});
  if (!damaged) {
    std::fprintf(stderr, "%s: no glyph for U+65E5 to replace in face %s\n", argv[1], argv[2]);
    return 1;
  }
  std::ofstream output(argv[3], std::ios::binary | std::ios::trunc);
  output.write(damaged->data(), static_cast<std::streamsize>(damaged->size()));
  output.close();
  if (!output) {
    std::fprintf(stderr, "cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
