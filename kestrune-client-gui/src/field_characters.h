#pragma once
// Which characters the window's text fields can hold, and the hooks that keep the others out on
// the roads by which text reaches a field from outside: typing and pasting.
//
// Debian's Dear ImGui holds text as 16-bit characters: a character beyond U+FFFF (an emoji, say),
// or bytes that are not UTF-8, would be turned into U+FFFD on the way into a field, and sent as
// such. They are left out instead, and the person is told with kCharactersLeftOutNotice. A U+FFFD
// the person typed or pasted is kept. Main thread only.

#include <imgui.h>

#include <string>

struct GLFWwindow;

namespace kestrune_client_gui {

inline constexpr const char* kCharactersLeftOutNotice =
    "This window cannot take emoji and some rare characters; they were left out of the field.";

// Takes out of `text` what the toolkit would read as U+FFFD though it is not U+FFFD. Returns
// whether anything was taken out.
bool leave_out_characters_fields_cannot_hold(std::string& text);

// Stands in front of typing and pasting for one Dear ImGui context. Creating it wraps the
// clipboard reader already set on `io` and takes over the character callback of `window` (both
// the platform backend's, so it is created after the backend), and makes it the hooks that
// typed_character_callback reports to, through io.UserData. `window` may be null (tests call
// typed_character_callback themselves). Destroying it gives back what it took. Required: the
// context and the window outlive this object.
class FieldInputHooks {
 public:
  FieldInputHooks(ImGuiIO& io, GLFWwindow* window);
  ~FieldInputHooks();
  FieldInputHooks(const FieldInputHooks&) = delete;
  FieldInputHooks& operator=(const FieldInputHooks&) = delete;

  // One typed character: queued for the active field when a field can hold it, else left out.
  void take_typed_character(unsigned int codepoint);

  // Whether a typed or pasted character was left out since the last call.
  bool take_left_out();

 private:
  static const char* read_clipboard(void* platform_data);

  ImGuiIO& io_;
  GLFWwindow* window_;
  void (*platform_character_callback_)(GLFWwindow*, unsigned int) = nullptr;
  const char* (*platform_reader_)(void*);
  void* previous_user_data_;
  std::string pasted_;  // what the last paste handed to the toolkit
  bool left_out_ = false;
};

// The hooks of the current Dear ImGui context, or null when none were made.
FieldInputHooks* current_field_input_hooks();

// The window's GLFW character callback, in place of the platform backend's (which only queues
// the character): hands the character to the current context's hooks, if any.
void typed_character_callback(GLFWwindow* window, unsigned int codepoint);

}  // namespace kestrune_client_gui
