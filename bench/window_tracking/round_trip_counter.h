#pragma once

#include <cstdint>

namespace vumo::bench {

// X round trips of this process so far, counted from above: waits for a reply that libxcb had not read
// yet (a reply already in the socket counts too, so a loaded server gives higher counts), and checks of
// requests without reply. Counted by standing in for libxcb's waiting functions in this executable.
uint64_t roundTrips();

}  // namespace vumo::bench
