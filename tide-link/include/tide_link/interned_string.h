#pragma once
// Process-wide interned strings: each distinct text is stored once, for the life of the process,
// and handed around as a one-word handle. Handles compare and hash by identity. Safe to use
// from any number of threads at once.
//
// Intern only texts whose variety is bounded (game, item, location, player names and tags of the
// room). Text chosen freely by other peers must stay a plain std::string: the table never shrinks.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tide_link {

class InternedString {
 public:
  // The empty text.
  InternedString();
  // Interns `text`: returns the handle of the one shared copy, making it on first sight.
  explicit InternedString(std::string_view text);

  std::string_view view() const { return entry_->text; }
  const std::string& str() const { return entry_->text; }
  std::size_t hash() const { return entry_->hash; }
  bool empty() const { return entry_->text.empty(); }

  friend bool operator==(InternedString a, InternedString b) { return a.entry_ == b.entry_; }
  // Orders by text, so that sorted containers of handles read alphabetically.
  friend bool operator<(InternedString a, InternedString b) { return a.view() < b.view(); }

  struct Entry {
    std::string text;
    std::size_t hash;
  };

 private:
  const Entry* entry_;
};

// Shorthand used throughout: intern("DeathLink").
inline InternedString intern(std::string_view text) { return InternedString(text); }

// Number of distinct texts interned so far (for tests and diagnostics).
std::size_t interned_count();

}  // namespace tide_link

template <>
struct std::hash<tide_link::InternedString> {
  std::size_t operator()(tide_link::InternedString s) const noexcept { return s.hash(); }
};
