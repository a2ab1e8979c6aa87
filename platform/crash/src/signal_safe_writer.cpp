#include "signal_safe_writer.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "vumo_posix/write_all.h"

namespace vumo::crash {

void SignalSafeWriter::bytes(const char *data, unsigned long size) { vumo::posix::writeAll(fd_, data, size); }

SignalSafeWriter &SignalSafeWriter::text(const char *text) {
  unsigned long length = 0;
  while (text[length]) ++length;
  bytes(text, length);
  return *this;
}

SignalSafeWriter &SignalSafeWriter::padded(long long value, int width) {
  char digits[24];
  int at = sizeof digits;
  const bool negative = value < 0;
  // Negated digit by digit so the most negative value needs no special case.
  do {
    const long long digit = value % 10;
    digits[--at] = static_cast<char>('0' + (negative ? -digit : digit));
    value /= 10;
  } while (value != 0);
  while (static_cast<int>(sizeof digits) - at < width) digits[--at] = '0';
  if (negative) digits[--at] = '-';
  bytes(digits + at, sizeof digits - static_cast<unsigned long>(at));
  return *this;
}

SignalSafeWriter &SignalSafeWriter::decimal(long long value) { return padded(value, 1); }

SignalSafeWriter &SignalSafeWriter::hex(std::uintptr_t value) {
  char digits[2 + 2 * sizeof value];
  int at = sizeof digits;
  do {
    digits[--at] = "0123456789abcdef"[value & 0xf];
    value >>= 4;
  } while (value != 0);
  digits[--at] = 'x';
  digits[--at] = '0';
  bytes(digits + at, sizeof digits - static_cast<unsigned long>(at));
  return *this;
}

SignalSafeWriter &SignalSafeWriter::utcTime(long long seconds) {
  // Days to civil date (proleptic Gregorian), since gmtime_r may take locks.
  long long days = seconds / 86400;
  long long rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long monthIndex = (5 * dayOfYear + 2) / 153;
  const long long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  const long long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  padded(year, 4).text("-");
  padded(month, 2).text("-");
  padded(day, 2).text(" ");
  padded(rest / 3600, 2).text(":");
  padded(rest / 60 % 60, 2).text(":");
  return padded(rest % 60, 2).text(" UTC");
}

SignalSafeWriter &SignalSafeWriter::fileContents(const char *path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text("(cannot open ").text(path).text(")\n");
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes(buffer, static_cast<unsigned long>(n));
  }
  ::close(fd);
  return *this;
}

}  // namespace vumo::crash
