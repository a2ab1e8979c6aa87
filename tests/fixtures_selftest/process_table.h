#pragma once

#include <sys/types.h>

#include <vector>

// What /proc says about processes, for checking that fixtures leave none behind.
std::vector<pid_t> childrenOf(pid_t parent);
bool isAlive(pid_t pid);  // exists and is neither a zombie nor dead
