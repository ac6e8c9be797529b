#pragma once
// The updater's HTTPS client: one GET at a time, HTTPS only, certificates
// and host names always verified, no proxy, no redirects followed. The body
// streams to a sink piece by piece, so a caller can stop at any point (size,
// time, a failed write) and nothing is held in memory for it.
//
// A client may be used from any thread, one request per thread at a time.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace tamsel::app {

struct HttpsRequestLimits {
  std::chrono::milliseconds connect_timeout{10'000};
  // The whole request, counted from when it is sent; zero: no limit.
  std::chrono::milliseconds total_timeout{0};
  // The longest wait for data (also for the answer's head); zero: no limit.
  std::chrono::milliseconds read_timeout{0};
};

struct HttpsAnswerHead {
  long status = 0;
  std::string final_address;  // the address that answered
};

// Receives one answer. Returning false stops the transfer.
class HttpsBodySink {
 public:
  virtual ~HttpsBodySink() = default;
  // Once, when the status and head have arrived, before any body byte.
  virtual bool on_head(const HttpsAnswerHead& head) = 0;
  // The next piece of the body, at most 65,536 bytes.
  virtual bool on_body(std::string_view piece) = 0;
};

struct HttpsOutcome {
  enum class End {
    complete,  // the whole body was delivered
    stopped,   // the sink stopped it
    failed,    // the transfer failed
  };
  End end = End::complete;
  bool head_seen = false;  // the sink was given the head
  // When failed: the short name of the failure ("Dns Failed", "Connection
  // Failed", "Bad Status", "Bad Header", "Network Error", "Bad URL") and the
  // client's own description.
  std::string kind;
  std::string detail;
};

class HttpsClient {
 public:
  virtual ~HttpsClient() = default;
  virtual HttpsOutcome get(const std::string& address, const HttpsRequestLimits& limits, HttpsBodySink& sink) = 0;
};

// The system's client (libcurl), trusting the system's certificate authorities.
std::shared_ptr<HttpsClient> make_https_client();

// Test seam: a client that trusts only the certificate authorities in `ca_pem`.
// Verification stays on.
std::shared_ptr<HttpsClient> make_https_client_trusting(std::string ca_pem);

}  // namespace tamsel::app
