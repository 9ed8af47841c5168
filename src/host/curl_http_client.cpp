#include "host/curl_http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/http.h"
#include "host/curl_sockets.h"
#include "host/http_syntax.h"
#include "host/request_url.h"
#include "host/response_head.h"
#include "host/text_encoding.h"

namespace zindra {

namespace {

constexpr const char* kUserAgent = "Zindra/0.1.0";
constexpr long kMaxRedirects = 10;
// How long one wait for socket activity may last before the loop looks at
// the cancellation flag again (a fired token also wakes the wait at once).
constexpr int kPollMillis = 50;

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string failure(std::string_view kind, std::string_view url) { return httpFailureText(kind, url); }

// Field values may hold any byte but the control characters (tab excepted):
// a CR or LF would let a value smuggle in header lines of its own.
bool isFieldValue(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return (c < ' ' && c != '\t') || c == 0x7F;
  });
}

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

bool hasHeader(const HeaderList& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& header) { return sameName(header.first, name); });
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderLines = std::unique_ptr<curl_slist, SlistDeleter>;

void appendLine(HeaderLines& lines, const std::string& line) {
  curl_slist* grown = curl_slist_append(lines.get(), line.c_str());
  if (!grown) throw std::bad_alloc();
  lines.release();
  lines.reset(grown);
}

// The caller's headers in order, then the defaults it did not override, then
// removals of what curl would otherwise add by itself.
HeaderLines headerLines(const HttpRequest& request, bool sendsPayload) {
  HeaderLines lines;
  for (const auto& [name, value] : request.headers) {
    // curl drops "Name:" with nothing after it; "Name;" sends an empty value.
    bool blank = value.find_first_not_of(" \t") == std::string::npos;
    appendLine(lines, blank ? name + ";" : name + ": " + value);
  }
  if (!hasHeader(request.headers, "User-Agent")) appendLine(lines, std::string("User-Agent: ") + kUserAgent);
  if (!hasHeader(request.headers, "Accept")) appendLine(lines, "Accept: */*");
  if (sendsPayload) {
    if (!hasHeader(request.headers, "Content-Type")) appendLine(lines, "Content-Type:");
    if (!hasHeader(request.headers, "Expect")) appendLine(lines, "Expect:");
  }
  return lines;
}

size_t onHeaderLine(char* data, size_t size, size_t count, void* user) {
  static_cast<ResponseHead*>(user)->addLine(std::string_view(data, size * count));
  return size * count;
}

// The body as it arrives, held to the request's limit.
struct BodySink {
  CURL* easy = nullptr;
  std::size_t limit = 0;
  std::string bytes{};
  bool overLimit = false;
};

size_t onBodyData(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const std::size_t length = size * count;
  if (length > sink->limit - sink->bytes.size()) {
    sink->overLimit = true;
    return 0;  // curl ends the transfer at once with a write error
  }
  try {
    if (sink->bytes.empty()) {
      // A stated length within the limit is taken at its word, so the buffer
      // is allocated once instead of doubling its way there.
      curl_off_t stated = -1;
      curl_easy_getinfo(sink->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &stated);
      if (stated > 0) sink->bytes.reserve(std::min(static_cast<std::size_t>(stated), sink->limit));
    }
    const std::size_t needed = sink->bytes.size() + length;
    if (needed > sink->bytes.capacity()) {
      // Doubling, but never past the limit: a body that runs up to it would
      // otherwise hold twice the limit in address space.
      sink->bytes.reserve(std::min(std::max(needed, 2 * sink->bytes.capacity()), sink->limit));
    }
    sink->bytes.append(data, length);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return length;
}

// Shared with the cancellation callback, which may run on another thread and
// outlive the transfer by a moment.
struct Wakeup {
  std::mutex mutex;
  CURLM* multi = nullptr;
  std::atomic<bool> fired{false};
};

// One easy transfer inside its own multi handle, torn down in curl's order.
class Transfer {
 public:
  Transfer() : easy_(curl_easy_init()), multi_(curl_multi_init()) {
    if (!easy_ || !multi_) {
      cleanUp();
      throw std::bad_alloc();
    }
  }
  ~Transfer() { cleanUp(); }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  CURL* easy() const { return easy_; }

  // Runs to the end or until `wakeup` fires; the result code, or nothing
  // when cancelled.
  std::optional<CURLcode> run(const std::shared_ptr<Wakeup>& wakeup) {
    if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) return CURLE_FAILED_INIT;
    added_ = true;
    {
      std::lock_guard lock(wakeup->mutex);
      wakeup->multi = multi_;
    }
    wakeup_ = wakeup;
    int running = 1;
    while (running > 0) {
      if (wakeup->fired.load()) return std::nullopt;
      if (curl_multi_perform(multi_, &running) != CURLM_OK) return CURLE_FAILED_INIT;
      if (running > 0 && curl_multi_poll(multi_, nullptr, 0, kPollMillis, nullptr) != CURLM_OK) {
        return CURLE_FAILED_INIT;
      }
    }
    if (wakeup->fired.load()) return std::nullopt;
    CURLcode result = CURLE_FAILED_INIT;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg == CURLMSG_DONE) result = message->data.result;
    }
    return result;
  }

 private:
  void cleanUp() {
    if (wakeup_) {
      std::lock_guard lock(wakeup_->mutex);
      wakeup_->multi = nullptr;
    }
    if (added_) curl_multi_remove_handle(multi_, easy_);
    if (multi_) curl_multi_cleanup(multi_);
    if (easy_) curl_easy_cleanup(easy_);
    multi_ = nullptr;
    easy_ = nullptr;
  }

  CURL* easy_;
  CURLM* multi_;
  bool added_ = false;
  std::shared_ptr<Wakeup> wakeup_;
};

[[noreturn]] void throwFailure(CURLcode code, bool headComplete, std::string_view url, std::size_t limit) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      throw HttpError(failure(headComplete ? "request or response body error" : "error sending request", url),
                      HttpError::Cause::timeLimit);
    // A stated Content-Length over the limit is refused before any body is read.
    case CURLE_FILESIZE_EXCEEDED:
      throw HttpError(failure("response body over the " + byteLimitText(limit) + " limit", url),
                      HttpError::Cause::bodyLimit);
    // The starting address was checked up front, so an address curl refuses
    // now came from a Location header.
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      throw HttpError(failure("error following redirect", url));
    case CURLE_BAD_CONTENT_ENCODING:
      throw HttpError(failure("error decoding response body", url));
    default:
      throw HttpError(failure(headComplete ? "request or response body error" : "error sending request", url));
  }
}

}  // namespace

HttpResponse CurlHttpClient::fetch(const HttpRequest& request, Signal signal) {
  if (!isHttpToken(request.method)) throw HttpError(httpFailureText("invalid HTTP method"));
  std::string url = normaliseRequestUrl(request.url);
  for (const auto& [name, value] : request.headers) {
    if (!isHttpToken(name) || !isFieldValue(value)) throw HttpError(failure("builder error", url));
  }
  checkAborted(signal);
  initCurlOnce();

  const std::string& method = request.method;
  // HEAD answers carry no body whatever their headers say, so curl must be
  // told not to wait for one; a body given with HEAD is not sent.
  bool isHead = method == "HEAD";
  // A body-less POST, PUT or PATCH still states its empty length, as servers
  // otherwise wait for a body.
  bool sendsPayload =
      !isHead && (request.body.has_value() || method == "POST" || method == "PUT" || method == "PATCH");
  HeaderLines lines = headerLines(request, sendsPayload);

  ResponseHead head;
  Transfer transfer;
  CURL* easy = transfer.easy();
  openSocketsCloseOnExec(easy);
  BodySink body{.easy = easy, .limit = request.maxBodyBytes};
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, request.timeout.count())));
  // The body is taken as the server sends it: no Accept-Encoding, no decoding.
  curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, lines.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeaderLine);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &head);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBodyData);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));

  static const std::string kNoBody;
  if (isHead) {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (sendsPayload) {
    const std::string& payload = request.body ? *request.body : kNoBody;
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, payload.data());
    if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  auto wakeup = std::make_shared<Wakeup>();
  CancelCallback onCancel(signal, [wakeup] {
    std::lock_guard lock(wakeup->mutex);
    wakeup->fired.store(true);
    if (wakeup->multi) curl_multi_wakeup(wakeup->multi);
  });
  std::optional<CURLcode> result = transfer.run(wakeup);
  if (!result) throw AbortError();
  if (*result != CURLE_OK) {
    char* effective = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
    const std::string where = effective && *effective ? std::string(effective) : url;
    if (body.overLimit) throwFailure(CURLE_FILESIZE_EXCEEDED, true, where, request.maxBodyBytes);
    throwFailure(*result, head.complete(), where, request.maxBodyBytes);
  }

  HttpResponse response;
  response.status = head.status();
  if (response.status == 0) {
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    response.status = static_cast<int>(code);
  }
  response.headers = head.headers();
  response.body = decodeBody(std::move(body.bytes), head.first("content-type"));
  return response;
}

}  // namespace zindra
