#include "app/update_sha256.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <mutex>

#include "common/panic.h"

namespace tamsel::app {
namespace {
EVP_MD_CTX* sha256_ctx(void* p) { return static_cast<EVP_MD_CTX*>(p); }
void start_sha256(EVP_MD_CTX* ctx) {
  if (EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) panic("SHA-256 could not be started");
}
}  // namespace

void start_update_crypto() {
  static std::once_flag once;
  std::call_once(once, [] { OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); });
}

Sha256::Sha256() : ctx_((start_update_crypto(), EVP_MD_CTX_new())) {
  if (!ctx_) panic("SHA-256 could not be started");
  start_sha256(sha256_ctx(ctx_));
}

Sha256::~Sha256() { EVP_MD_CTX_free(sha256_ctx(ctx_)); }

void Sha256::update(std::string_view bytes) {
  if (!bytes.empty() && EVP_DigestUpdate(sha256_ctx(ctx_), bytes.data(), bytes.size()) != 1) {
    panic("SHA-256 refused its input");
  }
}

Sha256Digest Sha256::finish() {
  Sha256Digest out{};
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(sha256_ctx(ctx_), out.data(), &len) != 1 || len != out.size()) {
    panic("SHA-256 could not be finished");
  }
  start_sha256(sha256_ctx(ctx_));
  return out;
}

Sha256Digest sha256_of(std::string_view bytes) {
  Sha256 digest;
  digest.update(bytes);
  return digest.finish();
}

}  // namespace tamsel::app
