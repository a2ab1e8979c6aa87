#include "script_server.h"

#include <chrono>
#include <stdexcept>

namespace vumo::appdc::test {

std::unique_ptr<ScriptServer> ScriptServer::start(const std::vector<std::string> &arguments) {
  vumo::test::ChildSpec spec{VUMO_APPDC_TEST_PYTHON3, arguments};
  spec.captureOutput = true;  // the script prints nothing after its port
  vumo::test::ChildProcess process = vumo::test::ChildProcess::spawn(spec);
  // The first line, waiting generously for a loaded machine.
  process.readStdoutUntil([](const std::string &out) { return out.find('\n') != std::string::npos; },
                          std::chrono::seconds(60));
  const std::string line = process.out().substr(0, process.out().find('\n'));
  if (line.rfind("PORT ", 0) != 0) throw std::runtime_error("server printed no port: \"" + line + "\"");
  return std::unique_ptr<ScriptServer>(new ScriptServer(std::move(process), std::stoi(line.substr(5))));
}

}  // namespace vumo::appdc::test
