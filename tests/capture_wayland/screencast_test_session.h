#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vumo_test/child_process.h"

namespace vumo::test {

// The private screen-sharing session of wayland_test_session.py (session bus, PipeWire, WirePlumber, a
// video producer and the test portal), with its environment set in this process while it runs.
class ScreenCastTestSession {
 public:
  // nullopt with `skipReason` set when a part is missing or the session cannot start.
  static std::optional<ScreenCastTestSession> start(int width, int height, int rate, std::string& skipReason);
  ScreenCastTestSession(ScreenCastTestSession&& other) noexcept;
  ScreenCastTestSession& operator=(ScreenCastTestSession&&) = delete;
  ~ScreenCastTestSession();

  uint32_t node() const { return node_; }
  // Sends one command and returns its answer line ("" when none came in time).
  std::string command(const std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(15));
  // Changes what the portal does from its next call on (a JSON object's members).
  void setPortalMode(const std::string& jsonMembers);
  // The portal's calls so far, one JSON line each.
  std::vector<std::string> portalCalls() const;
  // Starts the producer again (after "producer stop"), painting one colour (0xAARRGGBB); `own`: our own
  // producer, which takes tellProducer's commands.
  void restartProducer(const std::string& colour, bool own = false);
  // A command for our own producer (test_screen_producer.cpp); true once it has it.
  bool tellProducer(const std::string& line) { return command("producer say " + line) == "OK"; }

 private:
  ScreenCastTestSession() = default;
  std::string readLine(std::chrono::milliseconds timeout);

  ChildProcess process_;
  int toChild_ = -1;
  size_t consumed_ = 0;  // of the script's output, the lines readLine has returned
  uint32_t node_ = 0;
  std::string callLog_;
};

}  // namespace vumo::test
