#pragma once

int runEntryChild(int argc, char **argv);
