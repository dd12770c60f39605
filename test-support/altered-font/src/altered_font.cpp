/*
 * Alters a TrueType font held in a string by overwriting bytes in place, so its size and table
 * offsets stay as they were. Each editing function works on its own copy of the font and returns
 * it, or nullopt when something it needs is absent or does not fit. Tables are located through the
 * face's directory; the triangle also needs the way from character to glyph index to byte range.
 * Writes are not bounds-checked one by one, so the range must be established before the first of
 * them.
 */
#include "altered_font/altered_font.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <random>
#include <string_view>
#include <utility>

namespace test_support {
namespace {

// Big-endian reads and writes that refuse to leave the file.
class FontBytes {
 public:
  explicit FontBytes(std::string& bytes) : bytes_(bytes) {}

  bool holds(std::size_t at, std::size_t count) const {
    // Subtracts because at + count could wrap around; with 10 bytes, at 8 and count 4, it tests 4
    // <= 2 and refuses.
    return at <= bytes_.size() && count <= bytes_.size() - at;
  }
  std::optional<std::uint32_t> read(std::size_t at, std::size_t width) const {
    if (!holds(at, width)) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      // The cast keeps a byte of 0x80 or more from being sign-extended over the bits already
      // gathered.
      value = value << 8 | static_cast<unsigned char>(bytes_[at + i]);
    }
    return value;
  }
  std::optional<std::uint32_t> u16(std::size_t at) const { return read(at, 2); }
  std::optional<std::uint32_t> u32(std::size_t at) const { return read(at, 4); }
  // Checks no bounds, unlike the reads: the caller must already know that both bytes lie in the
  // file.
  void put16(std::size_t at, std::uint16_t value) {
    bytes_[at] = static_cast<char>(value >> 8);
    bytes_[at + 1] = static_cast<char>(value & 0xFF);
  }
  std::string_view view() const { return bytes_; }

 private:
  std::string& bytes_;
};

// A byte range counted from the start of the file, not from a table or face.
struct Span {
  std::size_t offset;
  std::size_t length;
};

// The table `tag` of face `face`: a collection lists its faces' table directories first.
std::optional<Span> find_table(const FontBytes& font, int face, std::string_view tag) {
  std::size_t directory = 0;
  if (font.holds(0, 4) && font.view().substr(0, 4) == "ttcf") {
    auto faces = font.u32(8);
    if (!faces || face < 0 || static_cast<std::uint32_t>(face) >= *faces) return std::nullopt;
    auto at = font.u32(12 + 4 * static_cast<std::size_t>(face));
    if (!at) return std::nullopt;
    directory = *at;
  } else if (face != 0) {
    return std::nullopt;
  }
  auto tables = font.u16(directory + 4);
  if (!tables) return std::nullopt;
  for (std::size_t i = 0; i < *tables; ++i) {
    const std::size_t record = directory + 12 + 16 * i;
    // Covers the substr() and the two unguarded dereferences below.
    if (!font.holds(record, 16)) return std::nullopt;
    if (font.view().substr(record, 4) != tag) continue;
    const std::size_t offset = *font.u32(record + 8);
    const std::size_t length = *font.u32(record + 12);
    // Callers rely on a returned table lying wholly inside the file and check no more than its
    // length.
    if (!font.holds(offset, length)) return std::nullopt;
    return Span{offset, length};
  }
  return std::nullopt;
}

// Looks the character up in segments described by four parallel arrays. The segments are sorted by
// end, so the first one whose end reaches the codepoint is the sole candidate; if it starts later,
// the character is unmapped.
std::optional<std::uint32_t> glyph_from_format4(const FontBytes& font, std::size_t sub,
                                                char32_t codepoint) {
  if (codepoint > 0xFFFF) return std::nullopt;
  auto seg_count_x2 = font.u16(sub + 6);
  if (!seg_count_x2) return std::nullopt;
  const std::size_t ends = sub + 14;
  // The 2 skips a padding word after the ends. With two segments (seg_count_x2 = 4) the arrays
  // start at sub + 14, 20, 24 and 28.
  const std::size_t starts = ends + *seg_count_x2 + 2;
  const std::size_t deltas = starts + *seg_count_x2;
  const std::size_t range_offsets = deltas + *seg_count_x2;
  for (std::size_t i = 0; i * 2 < *seg_count_x2; ++i) {
    auto end = font.u16(ends + 2 * i);
    auto start = font.u16(starts + 2 * i);
    auto delta = font.u16(deltas + 2 * i);
    auto range_offset = font.u16(range_offsets + 2 * i);
    if (!end || !start || !delta || !range_offset) return std::nullopt;
    if (codepoint > *end) continue;
    if (codepoint < *start) return std::nullopt;
    // The sum is taken modulo 65536, which lets a delta act as a negative number: 0x65E5 + 0xA000
    // gives 0x05E5.
    if (*range_offset == 0) return (codepoint + *delta) & 0xFFFF;
    // A range offset counts from its own position in the file, hence the repeated range_offsets +
    // 2 * i.
    auto glyph = font.u16(range_offsets + 2 * i + *range_offset + 2 * (codepoint - *start));
    if (!glyph || *glyph == 0) return std::nullopt;
    return (*glyph + *delta) & 0xFFFF;
  }
  return std::nullopt;
}

// Searches groups of first character, last character and first glyph: in a group from 0x4E00 with
// glyph 100, 0x4E03 is glyph 103.
std::optional<std::uint32_t> glyph_from_format12(const FontBytes& font, std::size_t sub,
                                                 char32_t codepoint) {
  auto groups = font.u32(sub + 12);
  if (!groups) return std::nullopt;
  for (std::size_t i = 0; i < *groups; ++i) {
    const std::size_t group = sub + 16 + 12 * i;
    auto first = font.u32(group);
    auto last = font.u32(group + 4);
    auto glyph = font.u32(group + 8);
    if (!first || !last || !glyph) return std::nullopt;
    if (codepoint >= *first && codepoint <= *last) return *glyph + (codepoint - *first);
  }
  return std::nullopt;
}

// The glyph index of `codepoint` from the face's Unicode character map.
std::optional<std::uint32_t> glyph_index(const FontBytes& font, int face, char32_t codepoint) {
  auto cmap = find_table(font, face, "cmap");
  if (!cmap) return std::nullopt;
  auto subtables = font.u16(cmap->offset + 2);
  if (!subtables) return std::nullopt;
  for (std::size_t i = 0; i < *subtables; ++i) {
    const std::size_t record = cmap->offset + 4 + 8 * i;
    auto platform = font.u16(record);
    auto encoding = font.u16(record + 2);
    auto offset = font.u32(record + 4);
    if (!platform || !encoding || !offset) return std::nullopt;
    // Platform 0 is Unicode; platform 3 is Windows, where encoding 1 covers the 16-bit characters
    // and 10 the full range.
    const bool unicode = *platform == 0 || (*platform == 3 && (*encoding == 1 || *encoding == 10));
    if (!unicode) continue;
    const std::size_t sub = cmap->offset + *offset;
    auto format = font.u16(sub);
    std::optional<std::uint32_t> glyph;
    // An empty format equals neither number, so an unreadable or other subtable leaves glyph empty
    // and the search goes on.
    if (format == 4u) glyph = glyph_from_format4(font, sub, codepoint);
    if (format == 12u) glyph = glyph_from_format12(font, sub, codepoint);
    if (glyph && *glyph != 0) return glyph;
  }
  return std::nullopt;
}

// Where the data of glyph `glyph` lies in the file, from the face's location table.
std::optional<Span> glyph_data(const FontBytes& font, int face, std::uint32_t glyph) {
  auto head = find_table(font, face, "head");
  auto loca = find_table(font, face, "loca");
  auto glyf = find_table(font, face, "glyf");
  if (!head || !loca || !glyf) return std::nullopt;
  auto long_offsets = font.u16(head->offset + 50);
  if (!long_offsets) return std::nullopt;
  const std::size_t width = *long_offsets != 0 ? 4 : 2;
  const std::size_t entry = loca->offset + width * glyph;
  // The glyph's end is the next entry's offset, so both entries must lie inside the table; an
  // index past the last glyph fails here.
  if (entry + 2 * width > loca->offset + loca->length) return std::nullopt;
  auto first = font.read(entry, width);
  auto next = font.read(entry + width, width);
  if (!first || !next || *next < *first) return std::nullopt;
  const std::size_t scale = width == 2 ? 2 : 1;  // short offsets count 16-bit words
  // Short entries 100 and 130 give offset 200 and length 60 within the glyph table. Equal entries
  // give an empty range, which is still a result.
  const Span data{glyf->offset + *first * scale, (*next - *first) * scale};
  if (data.offset + data.length > glyf->offset + glyf->length) return std::nullopt;
  return data;
}

}  // namespace

// Reuses the space of the existing glyph, since the location table is not rewritten: without
// instructions the old data must hold at least 29 bytes. All checks come before the first write.
std::optional<std::string> with_triangle_glyph(std::string font, int face, char32_t codepoint,
                                               FontPoint a, FontPoint b, FontPoint c,
                                               std::string_view instructions) {
  FontBytes bytes(font);
  auto glyph = glyph_index(bytes, face, codepoint);
  if (!glyph) return std::nullopt;
  auto data = glyph_data(bytes, face, *glyph);
  // One contour of three points on the curve, each coordinate stored as a 16-bit step from the
  // one before: the header, the contour's end, the program, three flags, then the x and the y
  // steps.
  const std::size_t program = 14;
  const std::size_t flags = program + instructions.size();
  const std::size_t x_steps = flags + 3;
  const std::size_t y_steps = x_steps + 6;
  const std::size_t end = y_steps + 6;
  if (!data || data->length < end) return std::nullopt;
  const FontPoint points[] = {a, b, c};
  FontPoint previous{0, 0};
  for (const FontPoint& point : points) {
    // A step must fit a signed 16-bit number. Going from x -16000 to 16000 is a step of 32000,
    // just under the limit of 32767.
    if (std::abs(point.x - previous.x) > 0x7FFF || std::abs(point.y - previous.y) > 0x7FFF) {
      return std::nullopt;
    }
    previous = point;
  }
  auto put = [&](std::size_t at, int value) {
    bytes.put16(data->offset + at, static_cast<std::uint16_t>(value));
  };
  put(0, 1);  // one contour
  put(2, std::min({a.x, b.x, c.x}));
  put(4, std::min({a.y, b.y, c.y}));
  put(6, std::max({a.x, b.x, c.x}));
  put(8, std::max({a.y, b.y, c.y}));
  put(10, 2);  // the contour ends at point 2
  put(12, static_cast<int>(instructions.size()));
  // Replaces as many bytes as it inserts, so no later offset moves.
  font.replace(data->offset + program, instructions.size(), instructions);
  // The check above left this at the last point; the first step counts from the origin.
  previous = {0, 0};
  for (std::size_t i = 0; i < 3; ++i) {
    // With the other flag bits clear, both steps of the point are read as full 16-bit values and
    // the flag is not repeated.
    font[data->offset + flags + i] = 0x01;  // on the curve
    put(x_steps + 2 * i, points[i].x - previous.x);
    put(y_steps + 2 * i, points[i].y - previous.y);
    previous = points[i];
  }
  // Clears what remains of the old glyph after the triangle.
  for (std::size_t i = end; i < data->length; ++i) font[data->offset + i] = 0;
  return font;
}

// Draws positions independently, so a bit drawn twice is flipped back and fewer than `count` bits
// may differ.
std::optional<std::string> with_flipped_glyph_bits(std::string font, int face, int count,
                                                   std::uint32_t seed) {
  FontBytes bytes(font);
  auto glyf = find_table(bytes, face, "glyf");
  // An empty table would make the upper bound below wrap around.
  if (!glyf || glyf->length == 0) return std::nullopt;
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> place(0, glyf->length * 8 - 1);
  for (int i = 0; i < count; ++i) {
    const std::size_t bit = place(random);
    // Bit 19 is bit 3 of byte 2, so that byte is XORed with 8.
    font[glyf->offset + bit / 8] = static_cast<char>(font[glyf->offset + bit / 8] ^ (1 << bit % 8));
  }
  return font;
}

std::optional<std::string> with_line_metrics(std::string font, int face, std::int16_t ascender,
                                             std::int16_t descender) {
  FontBytes bytes(font);
  auto hhea = find_table(bytes, face, "hhea");
  auto os2 = find_table(bytes, face, "OS/2");
  // The lengths reach just past the last field written in each table: bytes 6 and 7 of one, 76 and
  // 77 of the other.
  if (!hhea || hhea->length < 8 || !os2 || os2->length < 78) return std::nullopt;
  bytes.put16(hhea->offset + 4, static_cast<std::uint16_t>(ascender));
  bytes.put16(hhea->offset + 6, static_cast<std::uint16_t>(descender));
  bytes.put16(os2->offset + 68, static_cast<std::uint16_t>(ascender));  // typographic
  bytes.put16(os2->offset + 70, static_cast<std::uint16_t>(descender));
  bytes.put16(os2->offset + 74, static_cast<std::uint16_t>(ascender));  // Windows
  // The Windows descent is a positive distance below the baseline, so a descender of -300 is
  // stored as 300 here.
  bytes.put16(os2->offset + 76, static_cast<std::uint16_t>(-descender));
  return font;
}

}  // namespace test_support
