#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vumo::bench {

// Prints the PSNR of our high-quality downscale and of libswscale's area filter against a reference.
void printHighQualityScaleQuality();

// Ours over libswscale's, for the ratio reporter.
std::vector<std::pair<std::string, std::string>> highQualityScaleRatios();

}  // namespace vumo::bench
