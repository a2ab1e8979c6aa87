#include "screencapture/log/logger.h"

#include <chrono>
#include <fmt/format.h>
#include <optional>
#include <spdlog/async_logger.h>
#include <spdlog/details/thread_pool.h>

#include "screencapture/log/error_report.h"
#include "vumo_crash/alternate_stack.h"
#include "screencapture/log/line_formatter.h"
#include "screencapture/log/log_record.h"
#include "screencapture/log/printf_message.h"
#include "screencapture/log/rotating_scrambled_file_sink.h"

namespace vumo::log {
namespace {

constexpr char kLoggerName[] = "vumolog";

std::int64_t steady_now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

spdlog::level::level_enum to_spdlog(level lvl) {
  return static_cast<spdlog::level::level_enum>(static_cast<int>(lvl) + spdlog::level::debug);
}

}  // namespace

logger::logger(std::shared_ptr<rotating_scrambled_file_sink> sink, thread_name_provider thread_name)
    : sink_(std::move(sink)),
      thread_name_(std::move(thread_name)),
      init_steady_ns_(steady_now_ns()),
      // The writer thread gets its alternate signal stack, as every thread of the library does.
      pool_(std::make_shared<spdlog::details::thread_pool>(kQueueSize, 1,
                                                           [] { crash::ensureAlternateSignalStack(); })),
      core_(std::make_shared<spdlog::async_logger>(kLoggerName, sink_, pool_,
                                                   spdlog::async_overflow_policy::block)) {
  core_->set_formatter(std::make_unique<line_formatter>(init_steady_ns_));
  core_->set_error_handler(report_log_error);
  set_level(level::info);
  write(level::info, nullptr, 0, banner("begin"));
}

logger::~logger() {
  // Destroying the pool writes the queued records and joins the worker. Only then is our reference
  // to the spdlog logger dropped, so the last one goes here, after the join, and never inside the
  // worker: there the count falls in the system's spdlog, which ThreadSanitizer cannot see, and the
  // logger's destruction would look like a race with the threads that used it.
  pool_.reset();
  core_.reset();
}

void logger::set_level(level lvl) { core_->set_level(to_spdlog(lvl)); }

void logger::set_flush_level(level lvl) { core_->flush_on(to_spdlog(lvl)); }

void logger::set_header(const std::string &text) {
  const std::string header = banner("headinfo") + ":" + text;
  sink_->set_header(header);
  write(level::info, nullptr, 0, header);
}

std::string logger::banner(const char *what) const {
  return fmt::format("****************** {} {} ****************** ({} = {})", kLoggerName, what,
                     "logger_init_steadytime", init_steady_ms());
}

std::string_view logger::thread_name() const {
  thread_local std::optional<std::string> cached;
  if (!cached) {
    cached = thread_name_ ? thread_name_() : std::string();
  }
  return *cached;
}

namespace {

// Each caller thread builds its records in one buffer of its own, kept from call to call, so a long
// message costs neither an allocation nor a second printing once the thread has logged one like it.
// A record started while the thread's buffer is in use (a log call made while logging) gets a fresh one.
constexpr std::size_t kKeptPayloadCapacity = 64 * 1024;
using payload_buffer = fmt::basic_memory_buffer<char, 1024>;

class payload_lease {
 public:
  payload_lease() : buffer_(t_in_use ? fallback_ : kept()) {
    in_use_here_ = !t_in_use;
    t_in_use = true;
    buffer_.clear();
  }
  ~payload_lease() {
    if (!in_use_here_) {
      return;
    }
    t_in_use = false;
    // One huge message should not pin its memory for the thread's life.
    if (buffer_.capacity() > kKeptPayloadCapacity) {
      kept() = payload_buffer();
    }
  }
  payload_lease(const payload_lease &) = delete;
  payload_lease &operator=(const payload_lease &) = delete;

  payload_buffer &buffer() { return buffer_; }

 private:
  static payload_buffer &kept() {
    thread_local payload_buffer buffer;
    return buffer;
  }
  static thread_local bool t_in_use;
  payload_buffer fallback_;
  payload_buffer &buffer_;
  bool in_use_here_ = false;
};

thread_local bool payload_lease::t_in_use = false;

}  // namespace

template <typename AppendMessage>
void logger::submit(level lvl, const char *module, int line, std::initializer_list<std::string_view> tags,
                    AppendMessage append_message) {
  const auto spdlog_level = to_spdlog(lvl);
  if (!core_->should_log(spdlog_level)) {
    return;
  }
  fmt::basic_memory_buffer<char, 128> rendered_tags;
  for (std::string_view tag : tags) {
    rendered_tags.push_back('[');
    rendered_tags.append(tag.data(), tag.data() + tag.size());
    rendered_tags.push_back(']');
  }
  record_fields fields;
  fields.steady_ns = steady_now_ns();
  fields.module = module != nullptr ? std::string_view(module) : std::string_view();
  fields.thread_name = thread_name();
  fields.tags = std::string_view(rendered_tags.data(), rendered_tags.size());
  payload_lease lease;
  payload_buffer &payload = lease.buffer();
  encode_record_head(fields, payload);
  append_message(payload);
  core_->log(spdlog::log_clock::now(), spdlog::source_loc{nullptr, line, nullptr}, spdlog_level,
             spdlog::string_view_t(payload.data(), payload.size()));
}

void logger::write(level lvl, const char *module, int line, std::string_view message,
                   std::initializer_list<std::string_view> tags) {
  submit(lvl, module, line, tags, [message](payload_buffer &payload) {
    payload.append(message.data(), message.data() + message.size());
  });
}

void logger::write_printf(level lvl, const char *module, int line, const char *format, va_list args) {
  submit(lvl, module, line, {}, [format, &args](payload_buffer &payload) { append_printf(payload, format, args); });
}

}  // namespace vumo::log
