#include "test_https_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace tamsel::testing {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

bool add_cert_extension(X509* cert, X509V3_CTX* ctx, int nid, const char* value) {
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value);
  if (!ext) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// A certificate for `key`, signed by `signer_key` (self-signed when `issuer` is null).
CertPtr make_test_cert(EVP_PKEY* key, EVP_PKEY* signer_key, X509* issuer, const char* common_name, long serial) {
  CertPtr cert(X509_new());
  if (!cert) return nullptr;
  X509* x = cert.get();
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), serial);
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 86400);
  X509_set_pubkey(x, key);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer ? issuer : x, x, nullptr, nullptr, 0);
  bool ok = add_cert_extension(x, &ctx, NID_subject_key_identifier, "hash");
  if (!issuer) {
    ok = ok && add_cert_extension(x, &ctx, NID_basic_constraints, "critical,CA:TRUE") &&
         add_cert_extension(x, &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    ok = ok && add_cert_extension(x, &ctx, NID_basic_constraints, "CA:FALSE") &&
         add_cert_extension(x, &ctx, NID_authority_key_identifier, "keyid") &&
         add_cert_extension(x, &ctx, NID_key_usage, "critical,digitalSignature") &&
         add_cert_extension(x, &ctx, NID_ext_key_usage, "serverAuth") &&
         add_cert_extension(x, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
  }
  if (!ok || X509_sign(x, signer_key, EVP_sha256()) == 0) return nullptr;
  return cert;
}

std::string cert_pem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  std::string out(data, static_cast<std::size_t>(n));
  BIO_free(bio);
  return out;
}

const char* reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    default: return "Status";
  }
}

bool ssl_write_all(SSL* ssl, const char* data, std::size_t size) {
  while (size > 0) {
    const int n = SSL_write(ssl, data, static_cast<int>(std::min<std::size_t>(size, 1 << 20)));
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

TestHttpsServer::TestHttpsServer() {
  ::signal(SIGPIPE, SIG_IGN);  // a client that stops reading must not end the test
  KeyPtr ca_key(EVP_EC_gen("P-256"));
  KeyPtr leaf_key(EVP_EC_gen("P-256"));
  if (!ca_key || !leaf_key) return;
  CertPtr ca = make_test_cert(ca_key.get(), ca_key.get(), nullptr, "Tamsel test authority", 1);
  if (!ca) return;
  CertPtr leaf = make_test_cert(leaf_key.get(), ca_key.get(), ca.get(), "127.0.0.1", 2);
  if (!leaf) return;
  ca_pem_ = cert_pem(ca.get());

  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) return;
  ssl_ctx_ = ctx;
  if (SSL_CTX_use_certificate(ctx, leaf.get()) != 1 || SSL_CTX_use_PrivateKey(ctx, leaf_key.get()) != 1) return;

  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return;
  }
  port_ = ntohs(addr.sin_port);
  listen_fd_ = fd;
  thread_ = std::thread([this] { serve(); });
}

TestHttpsServer::~TestHttpsServer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listen_fd_ >= 0) ::close(listen_fd_);
  SSL_CTX_free(static_cast<SSL_CTX*>(ssl_ctx_));
}

std::string TestHttpsServer::address(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void TestHttpsServer::set_route(const std::string& path, TestHttpsRoute route) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(route);
}

void TestHttpsServer::serve() {
  while (!stop_) {
    pollfd p{listen_fd_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int conn = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) continue;
    timeval limit{20, 0};  // nothing the tests do waits this long
    ::setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(conn, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ssl_ctx_));
    SSL_set_fd(ssl, conn);
    if (SSL_accept(ssl) == 1) answer(ssl);
    SSL_free(ssl);
    ERR_clear_error();
    ::close(conn);
  }
}

void TestHttpsServer::answer(void* handle) {
  SSL* ssl = static_cast<SSL*>(handle);
  std::string request;
  char buf[4096];
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
    const int n = SSL_read(ssl, buf, sizeof buf);
    if (n <= 0) return;
    request.append(buf, static_cast<std::size_t>(n));
  }
  // "GET {path} HTTP/1.1"
  const std::size_t sp1 = request.find(' ');
  const std::size_t sp2 = request.find(' ', sp1 + 1);
  const std::string path = sp1 == std::string::npos ? "" : request.substr(sp1 + 1, sp2 - sp1 - 1);
  TestHttpsRoute route;
  {
    std::lock_guard lock(mutex_);
    auto it = routes_.find(path);
    if (it == routes_.end()) {
      route.status = 404;
    } else {
      route = it->second;
    }
  }
  ++served_;
  const std::uint64_t length = route.zero_bytes ? route.zero_bytes : route.body.size();
  std::string head = "HTTP/1.1 " + std::to_string(route.status) + " " + reason_phrase(route.status) +
                     "\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n";
  for (const std::string& h : route.extra_headers) head += h + "\r\n";
  head += "\r\n";
  if (!ssl_write_all(ssl, head.data(), head.size())) return;
  if (route.zero_bytes) {
    const std::string zeros(1 << 20, '\0');
    for (std::uint64_t left = route.zero_bytes; left > 0;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
      if (!ssl_write_all(ssl, zeros.data(), n)) return;
      left -= n;
    }
  } else if (!ssl_write_all(ssl, route.body.data(), route.body.size())) {
    return;
  }
  SSL_shutdown(ssl);
}

}  // namespace tamsel::testing
