#pragma once

// Each suite runs with the process's QApplication on the shared X session; 0 means all passed.
int runUpgradeWindowTests(int argc, char **argv);
int runLibraryWidgetTests(int argc, char **argv);
int runPictureToolTests(int argc, char **argv);
