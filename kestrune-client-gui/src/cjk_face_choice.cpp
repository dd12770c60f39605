/*
 * Assigns faces in one greedy pass over the scripts; an earlier choice is never revisited, so the
 * order of cjk_scripts() affects the result.
 */
#include "cjk_face_choice.h"

#include <algorithm>

#include "window_glyph_ranges.h"

namespace kestrune_client_gui {

std::vector<CjkFaceChoice> choose_cjk_faces(std::span<const std::vector<FontFace>> candidates,
                                            std::span<const FontFace> left_out) {
  std::vector<CjkFaceChoice> chosen;
  const auto scripts = cjk_scripts();
  for (std::size_t i = 0; i < candidates.size() && i < scripts.size(); ++i) {
    auto find_chosen = [&](const FontFace& face) {
      return std::find_if(chosen.begin(), chosen.end(),
                          [&](const CjkFaceChoice& choice) { return choice.face == face; });
    };
    const FontFace* best = nullptr;
    for (const FontFace& face : candidates[i]) {
      if (std::find(left_out.begin(), left_out.end(), face) != left_out.end()) continue;
      if (best == nullptr) best = &face;
      // With candidates A, B and only B chosen for an earlier script, A is held as the fallback,
      // then B replaces it and ends the search.
      if (find_chosen(face) != chosen.end()) {
        best = &face;
        break;
      }
    }
    if (best == nullptr) continue;
    auto entry = find_chosen(*best);
    // Inserting can reallocate the vector, so entry must take the iterator that insert returns.
    if (entry == chosen.end()) entry = chosen.insert(chosen.end(), {*best, {}});
    entry->scripts.push_back(scripts[i].script);
  }
  return chosen;
}

}  // namespace kestrune_client_gui
