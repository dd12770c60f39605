/*
 * Flattens resolved text into one plain string by joining its parts in order, with nothing put
 * between them.
 */
#include "tide_link/client/rich_text.h"

#include <type_traits>

namespace tide_link {

std::string render_rich_text(const RichText& text) {
  std::string out;
  for (const RichTextPart& part : text) {
    std::visit(
        [&out](const auto& value) {
          using P = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<P, RichTextPart::PlayerId>) {
            // Uses the alias held by the part's own player object, which must not be null.
            out += value.player->alias;
          } else if constexpr (std::is_same_v<P, RichTextPart::ItemId>) {
            out += value.item.name.view();
          } else if constexpr (std::is_same_v<P, RichTextPart::LocationId>) {
            out += value.location.name.view();
          } else {
            // Covers names, plain text and colored text; the color itself is dropped.
            out += value.text;
          }
        },
        part.kind);
  }
  return out;
}

std::string render_shared_name(InternedString name) { return std::string(name.view()); }

}  // namespace tide_link
