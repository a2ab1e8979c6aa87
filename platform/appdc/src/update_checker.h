#pragma once

#include "settings.h"

#include <curl/curl.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vumo::appdc {

struct CheckRequest {
  unsigned seq = 0;
  std::string url;
  Settings settings;  // time-outs and trust anchors as they were when the check started
};

struct CheckResult {
  unsigned seq = 0;
  int code = 0;                      // see vumo_appdc_update_check_cb
  std::optional<std::string> body;   // only with code 0
};

// Runs every update check on one network thread, all transfers at once, so a stalled
// server holds up none of the others.
class UpdateChecker {
 public:
  using ResultHandler = std::function<void(CheckResult)>;

  // The handler runs on the network thread.
  explicit UpdateChecker(ResultHandler handler);
  ~UpdateChecker();
  UpdateChecker(const UpdateChecker &) = delete;
  UpdateChecker &operator=(const UpdateChecker &) = delete;

  bool submit(CheckRequest request);
  // Abandons the transfers in flight; the handler is not called once this returns.
  void stop();

 private:
  struct Transfer;

  void run();
  void startTransfers(std::vector<CheckRequest> requests);
  void finishTransfers();

  ResultHandler handler_;
  CURLM *multi_;
  std::map<CURL *, std::unique_ptr<Transfer>> transfers_;  // network thread only
  std::mutex mutex_;
  std::vector<CheckRequest> pending_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vumo::appdc
