#pragma once
// A loopback HTTPS server for the updater's tests. It makes its own
// certificate authority and a certificate for 127.0.0.1 when it starts, and
// serves one connection at a time from a table of paths on an ephemeral port
// of 127.0.0.1 until it is destroyed. Clients trust it only through the
// authority's PEM text (`ca_pem`); nothing turns verification off.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tamsel::testing {

struct TestHttpsRoute {
  int status = 200;
  std::string body;
  // When non-zero, the body is this many zero bytes, made as they are sent.
  std::uint64_t zero_bytes = 0;
  std::vector<std::string> extra_headers;  // whole header lines without the line end
};

class TestHttpsServer {
 public:
  TestHttpsServer();
  ~TestHttpsServer();
  TestHttpsServer(const TestHttpsServer&) = delete;
  TestHttpsServer& operator=(const TestHttpsServer&) = delete;

  // False when the certificates or the socket could not be made.
  bool ready() const { return listen_fd_ >= 0; }
  const std::string& ca_pem() const { return ca_pem_; }
  // "https://127.0.0.1:{port}{path}"
  std::string address(std::string_view path) const;
  void set_route(const std::string& path, TestHttpsRoute route);
  int requests_served() const { return served_.load(); }

 private:
  void serve();
  void answer(void* ssl);

  std::string ca_pem_;
  void* ssl_ctx_ = nullptr;  // SSL_CTX
  int listen_fd_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::map<std::string, TestHttpsRoute> routes_;
  std::atomic<bool> stop_{false};
  std::atomic<int> served_{0};
  std::thread thread_;
};

}  // namespace tamsel::testing
