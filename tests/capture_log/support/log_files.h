#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vumo::log {
class rotating_scrambled_file_sink;
}

namespace vumo::log_test {

// folder/vumoscreencaplog<index>.txt
std::string log_file(const std::string &folder, int index);

bool exists(const std::string &path);
std::string read_bytes(const std::string &path);
void write_bytes(const std::string &path, const std::string &bytes);

// The file's lines, unscrambled with key (the build's key by default), without their newlines.
std::vector<std::string> decoded_lines(const std::string &path);
std::vector<std::string> decoded_lines(const std::string &path, const std::string &key);

// Every line of the folder's log, oldest file first.
std::vector<std::string> decoded_log(const std::string &folder);

// The message part of a line: what follows the first ":" after the five bracketed fields.
std::string message_of(const std::string &line);
// The message of every line of a plain-text log, such as vumo-logcat prints.
std::vector<std::string> messages_of(const std::string &output);

// Logs a record through the sink on this thread, with a fixed time and source, so that every such
// line has the same length.
void write_record(log::rotating_scrambled_file_sink &sink, const std::string &message);

// Polls until condition holds or the (generous) time-out passes; returns the last result.
bool wait_until(const std::function<bool()> &condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace vumo::log_test
