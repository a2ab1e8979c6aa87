#include "update_checker.h"

#include "check_url.h"
#include "library_thread.h"
#include "logger.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace vumo::appdc {
namespace {

// Update answers are small JSON texts; anything bigger is not one.
constexpr size_t kMaxBody = 8u << 20;
constexpr int kCurlCodeBase = 1000;

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

int resultCode(CURLcode transfer, long status) {
  if (transfer != CURLE_OK) return kCurlCodeBase + static_cast<int>(transfer);
  return status == 200 ? 0 : static_cast<int>(status);
}

}  // namespace

struct UpdateChecker::Transfer {
  using Clock = std::chrono::steady_clock;

  unsigned seq = 0;
  std::string url;
  CURL *easy = nullptr;
  std::string body;
  char error[CURL_ERROR_SIZE] = {};
  std::chrono::milliseconds stallLimit{0};
  curl_off_t received = 0;
  Clock::time_point lastByte = Clock::now();
  bool stalled = false;

  ~Transfer() { curl_easy_cleanup(easy); }

  static size_t append(char *data, size_t size, size_t count, void *self) {
    auto *transfer = static_cast<Transfer *>(self);
    const size_t bytes = size * count;
    if (transfer->body.size() + bytes > kMaxBody) return 0;  // ends the transfer with CURLE_WRITE_ERROR
    transfer->body.append(data, bytes);
    return bytes;
  }

  // libcurl's own low-speed limit averages over seconds; a stall is "no byte for this long".
  static int watchForStall(void *self, curl_off_t, curl_off_t now, curl_off_t, curl_off_t) {
    auto *transfer = static_cast<Transfer *>(self);
    if (now != transfer->received) {
      transfer->received = now;
      transfer->lastByte = Clock::now();
    } else if (Clock::now() - transfer->lastByte > transfer->stallLimit) {
      transfer->stalled = true;
      return 1;
    }
    return 0;
  }

  bool configure(const Settings &settings) {
    easy = curl_easy_init();
    if (!easy) return false;
    stallLimit = std::chrono::milliseconds(settings.stallTimeoutMs);
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, settings.timeoutMs) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::watchForStall) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_USERAGENT, "VumoAppDC/1.0") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::append) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEDATA, this) == CURLE_OK;
    if (ok && !settings.caFile.empty()) ok = curl_easy_setopt(easy, CURLOPT_CAINFO, settings.caFile.c_str()) == CURLE_OK;
    return ok;
  }
};

UpdateChecker::UpdateChecker(ResultHandler handler) : handler_(std::move(handler)) {
  initCurlOnce();
  multi_ = curl_multi_init();
  if (!multi_) throw std::runtime_error("curl_multi_init failed");
  thread_ = std::thread([this] { run(); });
}

UpdateChecker::~UpdateChecker() {
  stop();
  curl_multi_cleanup(multi_);
}

bool UpdateChecker::submit(CheckRequest request) {
  // Woken under the lock, so a stop() that follows cannot clean the handle up in between.
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_) return false;
  pending_.push_back(std::move(request));
  curl_multi_wakeup(multi_);
  return true;
}

void UpdateChecker::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    pending_.clear();
  }
  curl_multi_wakeup(multi_);
  if (thread_.joinable()) thread_.join();
}

void UpdateChecker::run() {
  LibraryThreadScope scope;
  for (;;) {
    std::vector<CheckRequest> requests;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) break;
      requests.swap(pending_);
    }
    startTransfers(std::move(requests));
    int running = 0;
    curl_multi_perform(multi_, &running);
    finishTransfers();
    curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
  }
  for (auto &[easy, transfer] : transfers_) curl_multi_remove_handle(multi_, easy);
  transfers_.clear();
}

void UpdateChecker::startTransfers(std::vector<CheckRequest> requests) {
  for (CheckRequest &request : requests) {
    auto transfer = std::make_unique<Transfer>();
    transfer->seq = request.seq;
    transfer->url = std::move(request.url);
    if (!transfer->configure(request.settings) || curl_multi_add_handle(multi_, transfer->easy) != CURLM_OK) {
      logLine(LogLevel::Error, "update check seq:%u cannot be set up", request.seq);
      handler_({request.seq, kCurlCodeBase + CURLE_FAILED_INIT, std::nullopt});
      continue;
    }
    logLine(LogLevel::Notice, "update check seq:%u GET %s", request.seq, urlForLog(transfer->url).c_str());
    CURL *easy = transfer->easy;
    transfers_.emplace(easy, std::move(transfer));
  }
}

void UpdateChecker::finishTransfers() {
  int left = 0;
  while (CURLMsg *message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    // The message is gone once its handle is removed.
    CURLcode outcome = message->data.result;
    const auto found = transfers_.find(message->easy_handle);
    if (found == transfers_.end()) continue;
    const std::unique_ptr<Transfer> transfer = std::move(found->second);
    transfers_.erase(found);
    curl_multi_remove_handle(multi_, transfer->easy);

    if (transfer->stalled) outcome = CURLE_OPERATION_TIMEDOUT;  // one code for every time-out
    long status = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    CheckResult result{transfer->seq, resultCode(outcome, status), std::nullopt};
    if (result.code == 0) {
      result.body = std::move(transfer->body);
      logLine(LogLevel::Notice, "update check seq:%u answered, %zu bytes", result.seq, result.body->size());
    } else if (transfer->stalled) {
      logLine(LogLevel::Warn, "update check seq:%u failed, code:%d (no data for %lld ms)", result.seq, result.code,
              static_cast<long long>(transfer->stallLimit.count()));
    } else if (outcome != CURLE_OK) {
      logLine(LogLevel::Warn, "update check seq:%u failed, code:%d (%s)", result.seq, result.code,
              transfer->error[0] ? transfer->error : curl_easy_strerror(outcome));
    } else {
      logLine(LogLevel::Warn, "update check seq:%u failed, HTTP status %ld", result.seq, status);
    }
    handler_(std::move(result));
  }
}

}  // namespace vumo::appdc
