#pragma once

#include <cstdio>

namespace vumo_capture {

// Prints the screens and the capturable windows, as text lines or one JSON object.
void printListing(FILE *out, bool json);

}  // namespace vumo_capture
