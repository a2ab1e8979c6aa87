#pragma once

#include <functional>

// Runs test suites of the updater's widgets in one QApplication on the real xcb platform of the
// shared X session, with the texts the updater shows in English. Returns the suites' result, or 1
// when the session or the translation is missing.
int runOnUpgradeGui(int argc, char **argv, const std::function<int(int, char **)> &suites);
