#pragma once

#include <string>

// Starts the executable in a new session, not as our child, so it outlives us and is never our zombie.
// Returns 0 once it runs, else the errno of the failed start.
int launchDetached(const std::string &executable);
