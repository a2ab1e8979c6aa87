#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace vumo::appdc::test {

// A server script run by python3 that prints "PORT <n>" once it listens; stopped by pid.
class ScriptServer {
 public:
  static std::unique_ptr<ScriptServer> start(const std::vector<std::string> &arguments);  // throws
  ~ScriptServer();
  ScriptServer(const ScriptServer &) = delete;
  ScriptServer &operator=(const ScriptServer &) = delete;

  int port() const { return port_; }

 private:
  ScriptServer(pid_t pid, int port) : pid_(pid), port_(port) {}

  pid_t pid_;
  int port_;
};

}  // namespace vumo::appdc::test
