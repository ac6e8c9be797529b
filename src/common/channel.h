#pragma once
// A multi-producer, single-consumer channel. Workers send results; the UI
// thread polls with `try_recv` or waits with a deadline. When every sender is
// gone the receiver sees `disconnected` once the queue is drained; when the
// receiver is gone `send` reports false, so a worker can stop early.
//
// Senders may be copied and used from any thread; the receiver belongs to one
// thread at a time.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "common/clock.h"

namespace tamsel {

enum class RecvStatus { value, empty, timeout, disconnected };

template <class T>
struct Received {
  RecvStatus status = RecvStatus::empty;
  std::optional<T> value;

  bool has_value() const { return status == RecvStatus::value; }
  explicit operator bool() const { return has_value(); }
};

namespace detail {
template <class T>
struct ChannelCore {
  std::mutex m;
  std::condition_variable cv;
  std::deque<T> queue;
  size_t senders = 0;
  bool receiver_alive = true;
};
}  // namespace detail

template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {
    if (core_) {
      std::lock_guard lock(core_->m);
      ++core_->senders;
    }
  }
  Sender(const Sender& o) : Sender(o.core_) {}
  Sender(Sender&& o) noexcept : core_(std::move(o.core_)) {}
  Sender& operator=(Sender o) {
    std::swap(core_, o.core_);
    return *this;
  }
  ~Sender() { release(); }

  // Queues `v`; false when the receiver is gone (the value is dropped).
  bool send(T v) const {
    if (!core_) return false;
    {
      std::lock_guard lock(core_->m);
      if (!core_->receiver_alive) return false;
      core_->queue.push_back(std::move(v));
    }
    core_->cv.notify_one();
    return true;
  }

  bool receiver_alive() const {
    if (!core_) return false;
    std::lock_guard lock(core_->m);
    return core_->receiver_alive;
  }

 private:
  void release() {
    if (!core_) return;
    bool last = false;
    {
      std::lock_guard lock(core_->m);
      last = --core_->senders == 0;
    }
    if (last) core_->cv.notify_all();
    core_.reset();
  }
  std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& o) noexcept {
    close();
    core_ = std::move(o.core_);
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { close(); }

  Received<T> try_recv() {
    if (!core_) return {RecvStatus::disconnected, std::nullopt};
    std::lock_guard lock(core_->m);
    return take_locked(RecvStatus::empty);
  }

  // Waits until a value arrives, every sender is gone, or `deadline` passes.
  Received<T> recv_until(Instant deadline) {
    if (!core_) return {RecvStatus::disconnected, std::nullopt};
    std::unique_lock lock(core_->m);
    core_->cv.wait_until(lock, deadline, [&] { return !core_->queue.empty() || core_->senders == 0; });
    return take_locked(RecvStatus::timeout);
  }

  Received<T> recv_timeout(Duration d) { return recv_until(MonotonicClock::now() + d); }

  // Blocks until a value arrives or every sender is gone.
  Received<T> recv() {
    if (!core_) return {RecvStatus::disconnected, std::nullopt};
    std::unique_lock lock(core_->m);
    core_->cv.wait(lock, [&] { return !core_->queue.empty() || core_->senders == 0; });
    return take_locked(RecvStatus::empty);
  }

  bool disconnected() const {
    if (!core_) return true;
    std::lock_guard lock(core_->m);
    return core_->senders == 0 && core_->queue.empty();
  }

  void close() {
    if (!core_) return;
    // Keep the core alive until the lock is released: this receiver may hold
    // the last reference, and the mutex must not be destroyed while locked.
    auto core = std::move(core_);
    std::lock_guard lock(core->m);
    core->receiver_alive = false;
    core->queue.clear();
  }

 private:
  Received<T> take_locked(RecvStatus when_empty) {
    if (!core_->queue.empty()) {
      Received<T> r{RecvStatus::value, std::move(core_->queue.front())};
      core_->queue.pop_front();
      return r;
    }
    if (core_->senders == 0) return {RecvStatus::disconnected, std::nullopt};
    return {when_empty, std::nullopt};
  }
  std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto core = std::make_shared<detail::ChannelCore<T>>();
  Sender<T> s(core);
  Receiver<T> r(core);
  return {std::move(s), std::move(r)};
}

}  // namespace tamsel
