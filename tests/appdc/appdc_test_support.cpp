#include "appdc_test_support.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vumo::appdc::test {

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::string &path, const std::string &contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> readLines(const std::string &path) {
  std::vector<std::string> lines;
  std::istringstream text(readFile(path));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

EnvironmentGuard::~EnvironmentGuard() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second) {
      setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      unsetenv(it->first.c_str());
    }
  }
}

void EnvironmentGuard::set(const std::string &name, const std::string &value) {
  const char *old = std::getenv(name.c_str());
  saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  setenv(name.c_str(), value.c_str(), 1);
}

int threadCount() {
  int count = 0;
  for ([[maybe_unused]] const auto &entry : fs::directory_iterator("/proc/self/task")) ++count;
  return count;
}

bool threadCountReturnsTo(int expected) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (threadCount() != expected) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

int unusedLocalPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
    throw std::runtime_error("no free port");
  }
  close(fd);  // bound but never listening: connections are refused
  return ntohs(address.sin_port);
}

void CallbackRecorder::onInit(int code, void *user) {
  static_cast<CallbackRecorder *>(user)->record({CallbackEvent::Init, 0, code, std::nullopt, {}});
}

void CallbackRecorder::onPreference(unsigned seq, int error, void *user) {
  static_cast<CallbackRecorder *>(user)->record({CallbackEvent::Preference, seq, error, std::nullopt, {}});
}

void CallbackRecorder::onUpdateCheck(unsigned seq, int code, const char *json, void *user) {
  static_cast<CallbackRecorder *>(user)->record(
      {CallbackEvent::UpdateCheck, seq, code, json ? std::optional<std::string>(json) : std::nullopt, {}});
}

void CallbackRecorder::record(CallbackEvent event) {
  event.thread = std::this_thread::get_id();
  if (whileInCallback) whileInCallback(event);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
  }
  changed_.notify_all();
}

std::vector<CallbackEvent> CallbackRecorder::events() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

std::vector<CallbackEvent> CallbackRecorder::eventsOf(CallbackEvent::Kind kind) const {
  std::vector<CallbackEvent> matching;
  for (const CallbackEvent &event : events()) {
    if (event.kind == kind) matching.push_back(event);
  }
  return matching;
}

bool CallbackRecorder::waitFor(CallbackEvent::Kind kind, size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    size_t seen = 0;
    for (const CallbackEvent &event : events_) seen += event.kind == kind ? 1 : 0;
    return seen >= count;
  });
}

std::optional<CallbackEvent> CallbackRecorder::waitForCheck(unsigned seq) const {
  std::unique_lock<std::mutex> lock(mutex_);
  std::optional<CallbackEvent> found;
  changed_.wait_for(lock, std::chrono::seconds(60), [&] {
    for (const CallbackEvent &event : events_) {
      if (event.kind == CallbackEvent::UpdateCheck && event.seq == seq) found = event;
    }
    return found.has_value();
  });
  return found;
}

}  // namespace vumo::appdc::test

namespace vumo::appdc::test {

std::string jsonStringField(const std::string &json, const std::string &key) {
  const std::string marker = "\"" + key + "\": \"";
  size_t at = json.find(marker);
  if (at == std::string::npos) return {};
  std::string value;
  for (at += marker.size(); at < json.size() && json[at] != '"'; ++at) {
    if (json[at] == '\\' && at + 1 < json.size()) ++at;  // \" and \\ are all a logged query holds
    value += json[at];
  }
  return value;
}

std::map<std::string, std::string> queryParameters(const std::string &query) {
  const auto decode = [](const std::string &text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '+') {
        decoded += ' ';
      } else if (text[i] == '%' && i + 2 < text.size()) {
        decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        decoded += text[i];
      }
    }
    return decoded;
  };
  std::map<std::string, std::string> parameters;
  std::istringstream pairs(query);
  for (std::string pair; std::getline(pairs, pair, '&');) {
    const size_t equals = pair.find('=');
    parameters[decode(pair.substr(0, equals))] = equals == std::string::npos ? "" : decode(pair.substr(equals + 1));
  }
  return parameters;
}

}  // namespace vumo::appdc::test
