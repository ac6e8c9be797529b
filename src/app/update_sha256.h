#pragma once
// SHA-256 of bytes that arrive in pieces (the updater's checksums). A digest
// object belongs to one thread at a time.

#include <array>
#include <cstdint>
#include <string_view>

namespace tamsel::app {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::string_view bytes);
  // The digest of everything given so far; the object starts over afterwards.
  Sha256Digest finish();

 private:
  void* ctx_;  // EVP_MD_CTX
};

Sha256Digest sha256_of(std::string_view bytes);

// Starts the crypto library once, without its clean-up at process exit: the
// update workers are detached and may still be inside it when the process
// ends. Every updater entry into the library calls this first.
void start_update_crypto();

}  // namespace tamsel::app
