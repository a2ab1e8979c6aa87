#include "support/log_files.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

#include "screencapture/log/scrambler.h"

namespace vumo::log_test {

std::string log_file(const std::string &folder, int index) {
  return folder + "/vumoscreencaplog" + std::to_string(index) + ".txt";
}

bool exists(const std::string &path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

std::string read_bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + path);
  }
}

std::vector<std::string> decoded_lines(const std::string &path) {
  return decoded_lines(path, std::string(log::default_scramble_key()));
}

std::vector<std::string> decoded_lines(const std::string &path, const std::string &key) {
  std::string bytes = read_bytes(path);
  log::scrambler(key).apply_to_line(bytes.data(), bytes.size());
  std::vector<std::string> lines;
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> decoded_log(const std::string &folder) {
  std::vector<std::string> all;
  for (int index = 3; index >= 1; --index) {
    for (std::string &line : decoded_lines(log_file(folder, index))) {
      all.push_back(std::move(line));
    }
  }
  return all;
}

std::string message_of(const std::string &line) {
  std::string::size_type position = 0;
  for (int field = 0; field < 5 && position != std::string::npos; ++field) {
    position = line.find(']', position);
    if (position != std::string::npos) {
      ++position;
    }
  }
  if (position == std::string::npos) {
    return {};
  }
  const std::string::size_type colon = line.find(':', position);
  return colon == std::string::npos ? std::string() : line.substr(colon + 1);
}

bool wait_until(const std::function<bool()> &condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace vumo::log_test
