#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace vumo::log {

// The parts of a record that spdlog's queue entry has no field for. They travel at the front of the
// entry's payload, which the queue copies, so the worker never reads the caller's memory.
struct record_fields {
  std::int64_t steady_ns = 0;    // monotonic time of the call
  std::string_view module;       // "" for records without a source
  std::string_view thread_name;  // the caller's registered name
  std::string_view tags;         // already bracketed: "[tag]..."
  std::string_view message;
};

namespace record_detail {
struct header {
  std::int64_t steady_ns;
  std::uint32_t module_size;
  std::uint32_t thread_name_size;
  std::uint32_t tags_size;
};
}  // namespace record_detail

// Appends everything of the encoded record but its message, which goes last, to a fmt-style buffer.
template <typename Buffer>
void encode_record_head(const record_fields &fields, Buffer &out) {
  const record_detail::header header{fields.steady_ns,
                                     static_cast<std::uint32_t>(fields.module.size()),
                                     static_cast<std::uint32_t>(fields.thread_name.size()),
                                     static_cast<std::uint32_t>(fields.tags.size())};
  const char *raw = reinterpret_cast<const char *>(&header);
  out.append(raw, raw + sizeof header);
  out.append(fields.module.data(), fields.module.data() + fields.module.size());
  out.append(fields.thread_name.data(), fields.thread_name.data() + fields.thread_name.size());
  out.append(fields.tags.data(), fields.tags.data() + fields.tags.size());
}

// Appends the encoded record to a fmt-style buffer.
template <typename Buffer>
void encode_record(const record_fields &fields, Buffer &out) {
  encode_record_head(fields, out);
  out.append(fields.message.data(), fields.message.data() + fields.message.size());
}

// Views into payload. Returns false when payload is not an encoded record.
inline bool decode_record(std::string_view payload, record_fields &fields) {
  record_detail::header header;
  if (payload.size() < sizeof header) {
    return false;
  }
  std::memcpy(&header, payload.data(), sizeof header);
  payload.remove_prefix(sizeof header);
  const std::uint64_t prefix =
      std::uint64_t{header.module_size} + header.thread_name_size + header.tags_size;
  if (prefix > payload.size()) {
    return false;
  }
  fields.steady_ns = header.steady_ns;
  fields.module = payload.substr(0, header.module_size);
  payload.remove_prefix(header.module_size);
  fields.thread_name = payload.substr(0, header.thread_name_size);
  payload.remove_prefix(header.thread_name_size);
  fields.tags = payload.substr(0, header.tags_size);
  payload.remove_prefix(header.tags_size);
  fields.message = payload;
  return true;
}

}  // namespace vumo::log
