#pragma once

#include <cstdint>
#include <vector>

namespace vumo_capture {

// One frame kept for writing: BGRA rows of width * 4 bytes.
struct StoredFrame {
  int index = 0;  // from 1, in the order of arrival
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgra;
};

}  // namespace vumo_capture
