#pragma once

#include <cstdint>

namespace vumo::bench {

// X round trips of this process so far: waits for a reply that had not arrived yet, and checks of
// requests without reply. Counted by standing in for libxcb's waiting functions in this executable.
uint64_t roundTrips();

}  // namespace vumo::bench
