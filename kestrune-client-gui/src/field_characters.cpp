#include "field_characters.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

namespace kestrune_client_gui {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// A surrogate is half of a UTF-16 pair, not a character; the toolkit would keep it as one and
// write it back as bytes that are not UTF-8.
bool is_surrogate(unsigned int codepoint) { return codepoint >= 0xD800 && codepoint <= 0xDFFF; }

}  // namespace

bool leave_out_characters_fields_cannot_hold(std::string& text) {
  // The toolkit's own decoder decides, so that what stays is read by it exactly as written.
  // Runs for every field on every frame: a copy is made only once something is left out.
  std::string kept;
  bool left_out = false;
  const char* const end = text.data() + text.size();
  for (const char* at = text.data(); at < end;) {
    unsigned int codepoint = 0;
    const int length = std::max(ImTextCharFromUtf8(&codepoint, at, end), 1);
    const std::string_view sequence(at, static_cast<std::size_t>(length));
    at += length;
    if (codepoint == IM_UNICODE_CODEPOINT_INVALID && sequence != kReplacementCharacter) {
      if (!left_out) kept.assign(text, 0, static_cast<std::size_t>(sequence.data() - text.data()));
      left_out = true;
    } else if (left_out) {
      kept.append(sequence);
    }
  }
  if (left_out) text = std::move(kept);
  return left_out;
}

FieldInputHooks::FieldInputHooks(ImGuiIO& io, GLFWwindow* window)
    : io_(io),
      window_(window),
      platform_reader_(io.GetClipboardTextFn),
      previous_user_data_(io.UserData) {
  io_.GetClipboardTextFn = read_clipboard;
  io_.UserData = this;
  if (window_ != nullptr) {
    platform_character_callback_ = glfwSetCharCallback(window_, typed_character_callback);
  }
}

FieldInputHooks::~FieldInputHooks() {
  if (window_ != nullptr) glfwSetCharCallback(window_, platform_character_callback_);
  io_.GetClipboardTextFn = platform_reader_;
  io_.UserData = previous_user_data_;
}

void FieldInputHooks::take_typed_character(unsigned int codepoint) {
  if (codepoint > IM_UNICODE_CODEPOINT_MAX || is_surrogate(codepoint)) {
    left_out_ = true;
    return;
  }
  io_.AddInputCharacter(codepoint);
}

bool FieldInputHooks::take_left_out() {
  const bool left_out = left_out_;
  left_out_ = false;
  return left_out;
}

const char* FieldInputHooks::read_clipboard(void* platform_data) {
  FieldInputHooks* hooks = current_field_input_hooks();
  const char* text =
      hooks->platform_reader_ != nullptr ? hooks->platform_reader_(platform_data) : nullptr;
  if (text == nullptr) return nullptr;
  hooks->pasted_ = text;
  if (leave_out_characters_fields_cannot_hold(hooks->pasted_)) hooks->left_out_ = true;
  return hooks->pasted_.c_str();
}

FieldInputHooks* current_field_input_hooks() {
  if (ImGui::GetCurrentContext() == nullptr) return nullptr;
  return static_cast<FieldInputHooks*>(ImGui::GetIO().UserData);
}

void typed_character_callback(GLFWwindow*, unsigned int codepoint) {
  if (FieldInputHooks* hooks = current_field_input_hooks()) hooks->take_typed_character(codepoint);
}

}  // namespace kestrune_client_gui
