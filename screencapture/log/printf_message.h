#pragma once

#include <cstdarg>
#include <cstddef>
#include <memory>
#include <string_view>

namespace vumo::log {

// A printf-formatted message of exactly its length. Short messages are printed straight into an
// inline buffer by the measuring call itself; longer ones are measured, allocated and printed.
// A format that cannot be printed yields the format followed by "(vsnprintf error)".
class printf_message {
 public:
  printf_message(const char *format, va_list args);
  printf_message(const printf_message &) = delete;
  printf_message &operator=(const printf_message &) = delete;

  std::string_view view() const { return {data_, size_}; }

 private:
  void set_error_text(const char *format);

  static constexpr std::size_t kInlineSize = 512;
  char inline_[kInlineSize];
  std::unique_ptr<char[]> heap_;
  const char *data_ = inline_;
  std::size_t size_ = 0;
};

}  // namespace vumo::log
