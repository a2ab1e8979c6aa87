#include "support/log_files.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

#include "screencapture/log/log_record.h"
#include "screencapture/log/rotating_scrambled_file_sink.h"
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

std::vector<std::string> messages_of(const std::string &output) {
  std::vector<std::string> messages;
  std::string::size_type start = 0;
  for (auto end = output.find('\n'); end != std::string::npos; end = output.find('\n', start)) {
    messages.push_back(message_of(output.substr(start, end - start)));
    start = end + 1;
  }
  return messages;
}

void write_record(log::rotating_scrambled_file_sink &sink, const std::string &message) {
  log::record_fields fields;
  fields.module = "CaptureSession";
  fields.message = message;
  spdlog::memory_buf_t payload;
  log::encode_record(fields, payload);
  sink.log(spdlog::details::log_msg(spdlog::log_clock::time_point{}, {nullptr, 7, nullptr},
                                    "vumolog", spdlog::level::info,
                                    spdlog::string_view_t(payload.data(), payload.size())));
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
