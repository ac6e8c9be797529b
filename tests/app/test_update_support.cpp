#include "test_update_support.h"

#include <elf.h>
#include <openssl/evp.h>

#include <cstring>

#include <stdexcept>

#include "app/update_envelope.h"

namespace tamsel::testing {

TestSigningKey TestSigningKey::generate() {
  TestSigningKey key;
  EVP_PKEY* pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  if (!pkey) throw std::runtime_error("no Ed25519 key");
  std::size_t len = key.seed.size();
  EVP_PKEY_get_raw_private_key(pkey, key.seed.data(), &len);
  len = key.public_key.size();
  EVP_PKEY_get_raw_public_key(pkey, key.public_key.data(), &len);
  EVP_PKEY_free(pkey);
  return key;
}

std::string TestSigningKey::sign(std::string_view message) const {
  EVP_PKEY* pkey = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size());
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::string sig(64, '\0');
  std::size_t len = sig.size();
  const bool ok = pkey && ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, pkey) == 1 &&
                  EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                                 reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(pkey);
  if (!ok) throw std::runtime_error("Ed25519 signing failed");
  return sig;
}

std::string signed_envelope(std::string_view payload, const TestSigningKey& key, std::string_view label) {
  return app::encode_base64url(payload) + "." + app::encode_base64url(key.sign(std::string(label) + std::string(payload)));
}

std::string program_bytes(std::string_view tail) {
  Elf64_Ehdr h{};
  std::memcpy(h.e_ident, ELFMAG, SELFMAG);
  h.e_ident[EI_CLASS] = ELFCLASS64;
  h.e_ident[EI_DATA] = ELFDATA2LSB;
  h.e_ident[EI_VERSION] = EV_CURRENT;
  h.e_type = ET_DYN;
#if defined(__x86_64__)
  h.e_machine = EM_X86_64;
#elif defined(__aarch64__)
  h.e_machine = EM_AARCH64;
#endif
  return std::string(reinterpret_cast<const char*>(&h), sizeof h) + std::string(tail);
}

app::UpdateConfig test_update_config(const TestSigningKey& k1, const TestSigningKey& k2) {
  return app::UpdateConfig{"127.0.0.1", {{"k1", k1.public_key}, {"k2", k2.public_key}}, kTestSigningLabel};
}

}  // namespace tamsel::testing
