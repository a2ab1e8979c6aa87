#pragma once

#include <cstdio>
#include <string>

#include "options.h"

namespace vumo_capture {

// Lists the candidates through the thumbnail interface, prints them, and writes each picture and icon
// and one contact sheet (picture, icon and title of every candidate) as PNG files into the folder.
// 0 on success, 1 when the library gave no list or a file could not be written.
int writeThumbnails(const Options &options, FILE *out);

}  // namespace vumo_capture
