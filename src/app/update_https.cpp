#include "app/update_https.h"

#include <curl/curl.h>

#include <mutex>
#include <optional>

#include "app/update_sha256.h"
#include "common/clock.h"
#include "common/panic.h"

namespace tamsel::app {
namespace {

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    start_update_crypto();
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) panic("the HTTPS library could not be started");
  });
}

struct CurlEasyFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// One transfer's state, shared with libcurl's callbacks.
struct CurlTransfer {
  CURL* easy = nullptr;
  HttpsBodySink* sink = nullptr;
  std::chrono::milliseconds total_timeout{0};
  std::optional<Instant> sent_at;
  bool head_seen = false;
  bool stopped = false;
  bool timed_out = false;

  bool deliver_head() {
    head_seen = true;
    HttpsAnswerHead head;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &head.status);
    char* url = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) head.final_address = url;
    if (!sink->on_head(head)) stopped = true;
    return !stopped;
  }
};

std::size_t curl_header_line(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<CurlTransfer*>(user);
  const std::string_view line(data, size * count);
  if (!t->head_seen && (line == "\r\n" || line == "\n")) {
    // The end of a head; an interim (1xx) answer is followed by the real one.
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && !t->deliver_head()) return 0;
  }
  return line.size();
}

std::size_t curl_body_piece(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<CurlTransfer*>(user);
  if (!t->head_seen && !t->deliver_head()) return 0;
  if (!t->sink->on_body(std::string_view(data, size * count))) {
    t->stopped = true;
    return 0;
  }
  return size * count;
}

int curl_request_sent(void* user, char*, char*, int, int) {
  static_cast<CurlTransfer*>(user)->sent_at = MonotonicClock::now();
  return CURL_PREREQFUNC_OK;
}

int curl_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<CurlTransfer*>(user);
  if (t->total_timeout.count() > 0 && t->sent_at && MonotonicClock::now() - *t->sent_at > t->total_timeout) {
    t->timed_out = true;
    return 1;
  }
  return 0;
}

std::string curl_failure_kind(CURL* easy, CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return "Bad URL";
    case CURLE_COULDNT_RESOLVE_HOST:
      return "Dns Failed";
    case CURLE_WEIRD_SERVER_REPLY:
      return "Bad Status";
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return "Connection Failed";
    default: {
      // A time-out before any connection was made is a failed connection.
      curl_off_t connected = 0;
      curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected);
      return connected == 0 ? "Connection Failed" : "Network Error";
    }
  }
}

class CurlHttpsClient final : public HttpsClient {
 public:
  explicit CurlHttpsClient(std::string ca_pem) : ca_pem_(std::move(ca_pem)) { init_curl_once(); }

  HttpsOutcome get(const std::string& address, const HttpsRequestLimits& limits, HttpsBodySink& sink) override {
    std::unique_ptr<CURL, CurlEasyFree> easy(curl_easy_init());
    if (!easy) return failed("Network Error", "the HTTPS library could not start a request");
    CURL* c = easy.get();
    CurlTransfer t;
    t.easy = c;
    t.sink = &sink;
    t.total_timeout = limits.total_timeout;
    char errors[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(c, CURLOPT_URL, address.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_PROXY, "");  // no proxy, whatever the environment says
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Tamsel/0.9.0");
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 65536L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout.count()));
    if (limits.total_timeout.count() > 0) {
      // The library's own bound, which starts before the connection; ours starts when the request is sent.
      curl_easy_setopt(c, CURLOPT_TIMEOUT_MS,
                       static_cast<long>((limits.connect_timeout + limits.total_timeout).count()));
    }
    if (limits.read_timeout.count() > 0) {
      curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
      curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>((limits.read_timeout.count() + 999) / 1000));
    }
    if (!ca_pem_.empty()) {
      curl_blob blob{ca_pem_.data(), ca_pem_.size(), CURL_BLOB_COPY};
      curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
      curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, curl_header_line);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, curl_body_piece);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, curl_request_sent);
    curl_easy_setopt(c, CURLOPT_PREREQDATA, &t);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, curl_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    const CURLcode code = curl_easy_perform(c);
    HttpsOutcome out;
    if (t.stopped) {
      out.end = HttpsOutcome::End::stopped;
    } else if (t.timed_out) {
      out = failed("Network Error", "the request took longer than " +
                                        std::to_string(limits.total_timeout.count() / 1000) + " seconds");
    } else if (code != CURLE_OK) {
      out = failed(curl_failure_kind(c, code), errors[0] ? errors : curl_easy_strerror(code));
    } else if (!t.head_seen && !t.deliver_head()) {
      out.end = HttpsOutcome::End::stopped;
    }
    out.head_seen = t.head_seen;
    return out;
  }

 private:
  static HttpsOutcome failed(std::string kind, std::string detail) {
    HttpsOutcome out;
    out.end = HttpsOutcome::End::failed;
    out.kind = std::move(kind);
    out.detail = std::move(detail);
    return out;
  }

  std::string ca_pem_;
};

}  // namespace

std::shared_ptr<HttpsClient> make_https_client() { return std::make_shared<CurlHttpsClient>(std::string()); }

std::shared_ptr<HttpsClient> make_https_client_trusting(std::string ca_pem) {
  return std::make_shared<CurlHttpsClient>(std::move(ca_pem));
}

}  // namespace tamsel::app
