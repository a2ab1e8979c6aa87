#pragma once

#include <cstddef>

namespace Vumo {
namespace Upgrade {
namespace EmbeddedResources {

// The library's default resources in Qt's binary resource format, compiled in at build time.
// Unlike rcc's C++ output they register nothing on load: VumoResource::init() does that.
extern const unsigned char data[];
extern const std::size_t size;

} // namespace EmbeddedResources
} // namespace Upgrade
} // namespace Vumo
