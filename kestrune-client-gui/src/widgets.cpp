#include "widgets.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "open_url.h"

namespace kestrune_client_gui {
namespace {

ImFont* font_for(TextStyle style) {
  int index = kBodyFont;
  if (style == TextStyle::Heading) index = kHeadingFont;
  if (style == TextStyle::Small) index = kSmallFont;
  if (style == TextStyle::Monospace) index = kMonospaceFont;
  const ImVector<ImFont*>& fonts = ImGui::GetIO().Fonts->Fonts;
  return index < fonts.Size ? fonts[index] : nullptr;
}

// The toolkit gives a leading blank a line of its own when the first word does not fit beside
// it; the blank is left out then, as it is at the start of every further line.
std::string_view without_lone_leading_blanks(std::string_view text) {
  const std::size_t word_start = text.find_first_not_of(' ');
  if (word_start == 0 || word_start == std::string_view::npos) return text;
  const std::size_t word_end = std::min(text.find(' ', word_start), text.size());
  const float width = ImGui::CalcTextSize(text.data(), text.data() + word_end).x;
  return width > ImGui::GetContentRegionAvail().x ? text.substr(word_start) : text;
}

void text_in_style(std::string_view text, TextStyle style, bool wrapped = false) {
  ImFont* font = font_for(style);
  if (font != nullptr) ImGui::PushFont(font);
  if (wrapped) {
    ImGui::PushTextWrapPos(0.0f);  // 0: the content region's right edge
    text = without_lone_leading_blanks(text);
  }
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  if (wrapped) ImGui::PopTextWrapPos();
  if (font != nullptr) ImGui::PopFont();
}

void coloured_text_in_style(std::string_view text, Rgb colour, TextStyle style, bool wrapped) {
  ImGui::PushStyleColor(ImGuiCol_Text, to_imgui_colour(colour));
  text_in_style(text, style, wrapped);
  ImGui::PopStyleColor();
}

}  // namespace

ImVec4 to_imgui_colour(Rgb colour) {
  return ImVec4(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1.0f);
}

void label(std::string_view text, TextStyle style) { text_in_style(text, style); }

void coloured_label(std::string_view text, Rgb colour, TextStyle style) {
  coloured_text_in_style(text, colour, style, false);
}

void wrapped_label(std::string_view text, TextStyle style) { text_in_style(text, style, true); }

void coloured_wrapped_label(std::string_view text, Rgb colour, TextStyle style) {
  coloured_text_in_style(text, colour, style, true);
}

void wrapped_labels(const std::vector<std::string>& labels) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float available = ImGui::GetContentRegionAvail().x;
  float line_width = 0;
  bool first = true;
  for (const auto& text : labels) {
    const float width = ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
    if (!first && line_width + spacing + width <= available) {
      ImGui::SameLine();
      line_width += spacing + width;
    } else {
      line_width = width;
    }
    label(text);
    first = false;
  }
}

bool selectable_text(std::string_view text, bool selected) {
  // An unlabelled selectable with the text drawn where its label would start, so that no part of
  // the text is read as an ID.
  const ImVec2 text_at = ImGui::GetCursorScreenPos();
  const bool clicked =
      ImGui::Selectable("##row", selected, 0, ImVec2(0.0f, ImGui::GetTextLineHeight()));
  ImGui::GetWindowDrawList()->AddText(text_at, ImGui::GetColorU32(ImGuiCol_Text), text.data(),
                                      text.data() + text.size());
  return clicked;
}

namespace {

bool collapsing_section_with_id(ImGuiID id, std::string_view title, bool default_open) {
  // The toolkit would apply its default-open flag on every frame until the user first toggles
  // the section; storing the default the first time makes it count once, as users expect.
  ImGuiStorage* storage = ImGui::GetStateStorage();
  if (storage->GetInt(id, -1) == -1) storage->SetInt(id, default_open ? 1 : 0);
  // The toolkit stops drawing a title at "##", so the section gets an empty label and the title
  // is drawn over it, where the toolkit would have put it.
  const bool open = ImGui::TreeNodeBehavior(id, ImGuiTreeNodeFlags_CollapsingHeader, "", "");
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  const ImVec2 text_at(min.x + ImGui::GetFontSize() + style.FramePadding.x * 3.0f,
                       min.y + style.FramePadding.y);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->PushClipRect(min, max, true);
  draw->AddText(text_at, ImGui::GetColorU32(ImGuiCol_Text), title.data(),
                title.data() + title.size());
  draw->PopClipRect();
  return open;
}

}  // namespace

bool collapsing_section(const void* id, std::string_view title, bool default_open) {
  return collapsing_section_with_id(ImGui::GetID(id), title, default_open);
}

bool collapsing_section(std::string_view title, bool default_open) {
  return collapsing_section_with_id(ImGui::GetID(title.data(), title.data() + title.size()), title,
                                    default_open);
}

void bounded_scroll_area(const char* id, float max_height, const std::function<void()>& contents) {
  ImGuiStorage* storage = ImGui::GetStateStorage();
  ImGui::PushID(id);
  const ImGuiID height_key = ImGui::GetID("content-height");
  ImGui::PopID();
  const float last_height = storage->GetFloat(height_key, max_height);
  const bool shown = ImGui::BeginChild(id, ImVec2(0.0f, std::clamp(last_height, 1.0f, max_height)));
  contents();
  const float content_height = ImGui::GetCursorPosY() + ImGui::GetStyle().WindowPadding.y;
  ImGui::EndChild();
  // An area scrolled out of its panel's view lays nothing out; its height is kept from the last
  // frame it was shown, or the panel's length would change as it scrolls.
  if (shown) storage->SetFloat(height_key, content_height);
}

void hyperlink(std::string_view text, const std::string& url) {
  const ImVec4 link_colour(0.45f, 0.65f, 1.0f, 1.0f);
  ImGui::PushStyleColor(ImGuiCol_Text, link_colour);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  ImGui::GetWindowDrawList()->AddLine(ImVec2(min.x, max.y), max,
                                      ImGui::ColorConvertFloat4ToU32(link_colour));
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  if (ImGui::IsItemClicked()) open_url(url);
}

}  // namespace kestrune_client_gui
