#!/bin/bash
# The platform layer sits below the capture library: it neither includes the library's headers nor
# links the library's targets. Prints what breaks that and fails.
root=${1:?source root}
found=$(grep -rn 'screencapture/' "$root/platform" --include=*.h --include=*.cpp
        grep -rnE 'vumo_capture_(log|settings|session|window_model|c_boundary|api|facade)|VumoScreenCapture|vumo_screencapture' \
          "$root/platform" --include=CMakeLists.txt --include=*.cmake)
if [ -n "$found" ]; then
  echo "the platform layer reaches up into the capture library:"
  echo "$found"
  exit 1
fi
