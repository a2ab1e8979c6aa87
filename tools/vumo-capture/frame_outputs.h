#pragma once

#include <cstdio>
#include <string>

#include "frame_writer.h"

namespace vumo_capture {

// Each frame as FOLDER/frame-NNNNNN.png.
FrameWriter::Output pngFolderOutput(std::string folder);

// One PNG file; "-" is standard output.
FrameWriter::Output pngFileOutput(std::string path);

// The frames one after the other as raw BGRA rows without padding into an open stream, for
// `ffmpeg -f rawvideo`. All frames must have the size of the first; `name` is the stream's in messages.
FrameWriter::Output rawOutput(FILE *stream, std::string name);

}  // namespace vumo_capture
