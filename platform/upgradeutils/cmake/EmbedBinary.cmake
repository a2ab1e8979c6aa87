# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -P EmbedBinary.cmake
# Writes a C++ source that holds INPUT's bytes as Vumo::Upgrade::EmbeddedResources::data.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
file(SIZE "${INPUT}" size)
file(WRITE "${OUTPUT}.tmp"
"// Generated at build time from ${INPUT}; do not edit.
#include \"VumoEmbeddedResources.h\"

namespace Vumo {
namespace Upgrade {
namespace EmbeddedResources {

alignas(16) const unsigned char data[] = {
${bytes}
};
const std::size_t size = ${size};

} // namespace EmbeddedResources
} // namespace Upgrade
} // namespace Vumo
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
