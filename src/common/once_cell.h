#pragma once
// A value built once, on first use, by whichever thread asks first. Threads
// that ask while it is being built wait and then read the same value. A built
// value never changes and is never dropped before the process ends, so
// references to it stay valid.

#include <atomic>
#include <mutex>
#include <new>
#include <utility>

namespace tamsel {

template <class T>
class OnceCell {
 public:
  OnceCell() = default;
  OnceCell(const OnceCell&) = delete;
  OnceCell& operator=(const OnceCell&) = delete;
  // Intentionally leaks: process-wide values outlive every thread that reads them.
  ~OnceCell() = default;

  template <class F>
  const T& get_or_init(F&& build) {
    if (!ready_.load(std::memory_order_acquire)) {
      std::call_once(once_, [&] {
        ::new (static_cast<void*>(storage_)) T(std::forward<F>(build)());
        ready_.store(true, std::memory_order_release);
      });
    }
    return *std::launder(reinterpret_cast<const T*>(storage_));
  }

  // The value when built, else nullptr. Never builds.
  const T* get() const {
    return ready_.load(std::memory_order_acquire) ? std::launder(reinterpret_cast<const T*>(storage_))
                                                  : nullptr;
  }

 private:
  std::once_flag once_;
  std::atomic<bool> ready_{false};
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace tamsel
