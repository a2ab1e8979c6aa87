#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vumo::appdc::test {

std::string readFile(const std::string &path);  // "" when unreadable
void writeFile(const std::string &path, const std::string &contents);
std::vector<std::string> readLines(const std::string &path);

// Sets environment variables and puts the old values back on destruction. Change the
// environment only while the library runs no threads: libcurl reads it on its own.
class EnvironmentGuard {
 public:
  ~EnvironmentGuard();
  void set(const std::string &name, const std::string &value);

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

int threadCount();       // threads of this process
// Polls: a joined thread leaves /proc a moment after pthread_join returns.
bool threadCountReturnsTo(int expected);
int unusedLocalPort();   // a 127.0.0.1 port nothing listens on

struct CallbackEvent {
  enum Kind { Init, Preference, UpdateCheck } kind;
  unsigned seq = 0;
  int code = 0;  // init code, preference error or update-check code
  std::optional<std::string> json;
  std::thread::id thread;
};

// Records every callback the library makes; the library's C callbacks get it as user data.
class CallbackRecorder {
 public:
  static void onInit(int code, void *user);
  static void onPreference(unsigned seq, int error, void *user);
  static void onUpdateCheck(unsigned seq, int code, const char *json, void *user);

  std::vector<CallbackEvent> events() const;
  std::vector<CallbackEvent> eventsOf(CallbackEvent::Kind kind) const;
  // Waits (generously) until at least `count` events of the kind have arrived.
  bool waitFor(CallbackEvent::Kind kind, size_t count = 1,
               std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;
  std::optional<CallbackEvent> waitForCheck(unsigned seq) const;

  // Runs inside the callback, on the library's thread, before it is recorded.
  std::function<void(const CallbackEvent &)> whileInCallback;

 private:
  void record(CallbackEvent event);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<CallbackEvent> events_;
};

}  // namespace vumo::appdc::test

namespace vumo::appdc::test {

// The string value of "key" in a flat JSON object text, as the HTTP fixture logs requests.
std::string jsonStringField(const std::string &json, const std::string &key);
// "a=1&b=x%20y" -> {a: 1, b: "x y"}, '+' read as a space.
std::map<std::string, std::string> queryParameters(const std::string &query);

}  // namespace vumo::appdc::test
