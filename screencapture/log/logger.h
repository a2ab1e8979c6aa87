#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace spdlog {
class async_logger;
namespace details {
class thread_pool;
}
}  // namespace spdlog

namespace vumo::log {

class rotating_scrambled_file_sink;

// The logger's levels; their one-letter names in the log are D, I, W, E, C and O.
enum class level : int { debug = 0, info, warn, error, critical, off };

// Returns the calling thread's registered name, "" when it has none.
using thread_name_provider = std::function<std::string()>;

// The capture library's asynchronous logger: callers queue records (blocking while the queue is
// full) and one worker thread formats, scrambles and writes them to the rotating file sink in the
// order they were queued, flushing after every line.
class logger {
 public:
  static constexpr std::size_t kQueueSize = 8192;

  // Starts the worker and logs the "begin" line. The provider is asked once per thread.
  explicit logger(std::shared_ptr<rotating_scrambled_file_sink> sink,
                  thread_name_provider thread_name = {});
  // Writes out every queued record and joins the worker.
  ~logger();
  logger(const logger &) = delete;
  logger &operator=(const logger &) = delete;

  // Records below the level are dropped; records at or above the flush level flush the sink.
  void set_level(level lvl);
  void set_flush_level(level lvl);
  // The header heads every file started by a rotation; it is also logged once, now.
  void set_header(const std::string &text);

  // module may be null; line 0 marks a record without a source.
  void write(level lvl, const char *module, int line, std::string_view message,
             std::initializer_list<std::string_view> tags = {});
  // The same with a printf-formatted message, printed straight into the record.
  void write_printf(level lvl, const char *module, int line, const char *format, va_list args);

  std::int64_t init_steady_ms() const { return init_steady_ns_ / 1000000; }

 private:
  std::string banner(const char *what) const;
  std::string_view thread_name() const;
  template <typename AppendMessage>
  void submit(level lvl, const char *module, int line, std::initializer_list<std::string_view> tags,
              AppendMessage append_message);

  std::shared_ptr<rotating_scrambled_file_sink> sink_;
  thread_name_provider thread_name_;
  const std::int64_t init_steady_ns_;
  // spdlog's logger refers to its pool weakly and only the pool's destruction waits for the queue,
  // so the pool is ours to keep for exactly as long as the logger.
  std::shared_ptr<spdlog::details::thread_pool> pool_;
  std::shared_ptr<spdlog::async_logger> core_;
};

}  // namespace vumo::log
