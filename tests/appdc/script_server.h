#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vumo_test/child_process.h"

namespace vumo::appdc::test {

// A server script run by python3 that prints "PORT <n>" once it listens; stopped by pid.
class ScriptServer {
 public:
  static std::unique_ptr<ScriptServer> start(const std::vector<std::string> &arguments);  // throws
  ScriptServer(const ScriptServer &) = delete;
  ScriptServer &operator=(const ScriptServer &) = delete;

  int port() const { return port_; }

 private:
  ScriptServer(vumo::test::ChildProcess process, int port) : process_(std::move(process)), port_(port) {}

  vumo::test::ChildProcess process_;
  int port_;
};

}  // namespace vumo::appdc::test
