#pragma once

int runControllerTests(int argc, char **argv);
int runCheckRetryTests(int argc, char **argv);
