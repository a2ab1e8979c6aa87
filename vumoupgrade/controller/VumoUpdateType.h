#pragma once

// The answer's "update_type": which installer a package needs. The update service sends the numbers.
namespace VumoUpdateType {
enum Value : int {
    Incremental = 1, // an archive of changed files, applied in place
    Full = 2,        // the whole program, handed to the desktop's opener
};
} // namespace VumoUpdateType
