#pragma once
// Which of the system's faces draws which CJK script. A face that covers several scripts draws
// all of them, so that a line never mixes two designs. That holds for the regional faces of one
// family too (Noto Sans CJK's JP, SC, TC and KR faces): the toolkit keeps one glyph per
// character, drawn by the first face merged that has it, so a regional face could only give its
// forms to the characters outside the sets of the scripts before it, while each face more costs
// its own FreeType face at every size while the atlas is built (about 20 MiB for Noto). Any
// thread.

#include <span>
#include <vector>

#include "kestrune_client_gui/window_fonts.h"
#include "system_fonts.h"

namespace kestrune_client_gui {

struct CjkFaceChoice {
  FontFace face;
  std::vector<CjkScript> scripts;  // in the order of cjk_scripts()
};

// `candidates[i]`: the faces that hold the samples of cjk_scripts()[i], best first. For each
// script in turn, the candidates in `left_out` are passed over; of the rest, the one ranked
// highest among the faces already chosen draws the script, or else the best one. A script
// without candidates has no face. The faces come in the order of the first script each draws.
std::vector<CjkFaceChoice> choose_cjk_faces(std::span<const std::vector<FontFace>> candidates,
                                            std::span<const FontFace> left_out);

}  // namespace kestrune_client_gui
