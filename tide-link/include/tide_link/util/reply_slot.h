#pragma once
// A one-shot reply slot: the requester keeps the receiving end and polls it; whoever answers
// completes the sending end once. Dropping the sending end without a value closes the slot;
// completing a slot whose receiver is gone drops the value.
//
// Threads: both ends are used on one thread (the one that owns the session client).

#include <memory>
#include <optional>
#include <utility>

namespace tide_link {

template <class T>
class ReplyReceiver;

template <class T>
class ReplySender {
 public:
  ReplySender(ReplySender&&) noexcept = default;
  ReplySender& operator=(ReplySender&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ReplySender(const ReplySender&) = delete;
  ReplySender& operator=(const ReplySender&) = delete;
  ~ReplySender() { close(); }

  // Hands `value` to the receiver; a second call, or a receiver that has gone, drops it.
  void complete(T value) {
    if (!state_) return;
    if (!state_->receiver_gone) state_->value.emplace(std::move(value));
    state_->sender_done = true;
    state_.reset();
  }

  // Whether the receiving end still waits.
  bool receiver_waiting() const { return state_ && !state_->receiver_gone; }

 private:
  template <class U>
  friend std::pair<ReplySender<U>, ReplyReceiver<U>> make_reply_slot();
  friend class ReplyReceiver<T>;

  struct State {
    std::optional<T> value;
    bool sender_done = false;  // completed or dropped
    bool receiver_gone = false;
  };

  explicit ReplySender(std::shared_ptr<State> state) : state_(std::move(state)) {}
  void close() {
    if (state_) state_->sender_done = true;
    state_.reset();
  }

  std::shared_ptr<State> state_;
};

template <class T>
class ReplyReceiver {
 public:
  enum class Poll { Empty, Ready, Closed };

  ReplyReceiver(ReplyReceiver&&) noexcept = default;
  ReplyReceiver& operator=(ReplyReceiver&& other) noexcept {
    if (this != &other) {
      if (state_) state_->receiver_gone = true;
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ReplyReceiver(const ReplyReceiver&) = delete;
  ReplyReceiver& operator=(const ReplyReceiver&) = delete;
  ~ReplyReceiver() {
    if (state_) state_->receiver_gone = true;
  }

  // Empty while no answer has come; Ready when take() will give the value; Closed once the
  // value has been taken or the sender went without one.
  Poll poll() const {
    if (!state_) return Poll::Closed;
    if (state_->value) return Poll::Ready;
    return state_->sender_done ? Poll::Closed : Poll::Empty;
  }

  // The value, once; afterwards (or when there is none) nothing, and the slot is closed.
  std::optional<T> take() {
    if (!state_ || !state_->value) return std::nullopt;
    std::optional<T> value = std::move(state_->value);
    state_->value.reset();
    state_->sender_done = true;
    return value;
  }

 private:
  template <class U>
  friend std::pair<ReplySender<U>, ReplyReceiver<U>> make_reply_slot();
  using State = typename ReplySender<T>::State;
  explicit ReplyReceiver(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::shared_ptr<State> state_;
};

// A new, empty slot: the sending end and the receiving end.
template <class T>
std::pair<ReplySender<T>, ReplyReceiver<T>> make_reply_slot() {
  auto state = std::make_shared<typename ReplySender<T>::State>();
  return {ReplySender<T>(state), ReplyReceiver<T>(state)};
}

}  // namespace tide_link
