#pragma once
// Errors as values: a Result holds either a value or an error. Nothing in this project throws
// across a library boundary; operations that can fail return a Result instead.
//
//   Result<int> parse(std::string_view text);
//   auto r = parse("7");
//   if (!r) return Err(r.error());
//   use(*r);

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace tide_link {

// Wraps an error so that it converts into any Result<T, E>.
template <class E>
struct Err {
  E error;
  explicit Err(E e) : error(std::move(e)) {}
};
template <class E>
Err(E) -> Err<E>;
Err(const char*) -> Err<std::string>;

struct Unit {
  friend bool operator==(Unit, Unit) { return true; }
};

template <class T, class E = std::string>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  template <class G, class = std::enable_if_t<std::is_constructible_v<E, G>>>
  Result(Err<G> err) : state_(std::in_place_index<1>, E(std::move(err.error))) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return std::get<0>(state_); }
  const T& value() const& { assert(ok()); return std::get<0>(state_); }
  T&& value() && { assert(ok()); return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  E& error() & { assert(!ok()); return std::get<1>(state_); }
  const E& error() const& { assert(!ok()); return std::get<1>(state_); }
  E&& error() && { assert(!ok()); return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, E> state_;
};

// A Result that carries no value on success.
template <class E = std::string>
using Status = Result<Unit, E>;

inline Unit ok_status() { return Unit{}; }

}  // namespace tide_link
