#pragma once
// Support for the updater's tests: Ed25519 key pairs made at test time (no
// key is committed), envelopes signed with them, an update configuration
// naming them, and a main window that counts redraw requests.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "app/update_config.h"
#include "gpu/graphics_errors.h"

namespace tamsel::testing {

inline constexpr char kTestSigningLabel[] = "tamsel-test-label-1";  // 19 bytes, as the real label

struct TestSigningKey {
  std::array<std::uint8_t, 32> seed{};
  std::array<std::uint8_t, 32> public_key{};

  static TestSigningKey generate();
  // The 64-byte Ed25519 signature of `message`.
  std::string sign(std::string_view message) const;
};

// base64url(payload) "." base64url(signature of label + payload).
std::string signed_envelope(std::string_view payload, const TestSigningKey& key,
                            std::string_view label = kTestSigningLabel);

// A 64-bit ELF header for this processor followed by `tail`: the form of a
// program that the installer verifier accepts.
std::string program_bytes(std::string_view tail);

// Domain "127.0.0.1", keys "k1" and "k2", the test label.
app::UpdateConfig test_update_config(const TestSigningKey& k1, const TestSigningKey& k2);

// Counts redraw requests; a test can wait for the next one.
class CountingRedrawTarget final : public gpu::RedrawTarget {
 public:
  void request_redraw() override {
    std::lock_guard lock(mutex_);
    ++count_;
    changed_.notify_all();
  }
  int count() {
    std::lock_guard lock(mutex_);
    return count_;
  }
  // Waits until `done()` holds, checking after each request; false on time-out.
  template <class Pred>
  bool wait_until(Pred done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return done(); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

}  // namespace tamsel::testing
