#pragma once
// Font files built into the program from Debian's fonts-dejavu-core, so that the window needs
// no font file at run time. Any thread.

#include <span>

namespace kestrune_client_gui {

std::span<const unsigned char> dejavu_sans_ttf();
std::span<const unsigned char> dejavu_sans_mono_ttf();

}  // namespace kestrune_client_gui
