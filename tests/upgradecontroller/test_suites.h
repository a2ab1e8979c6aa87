#pragma once

int runControllerTests(int argc, char **argv);
int runCheckRetryTests(int argc, char **argv);
int runUnreadableAnswerTests(int argc, char **argv);
int runMissingCheckExportTests(int argc, char **argv);
int runInstallHandoffTests(int argc, char **argv);
