#include "screencapture/window/presentation_programs.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace vumo::window {
namespace {

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

bool isPresentationProgram(const std::string& appName) {
  // Case-sensitive substrings, in this order.
  for (const char* part : {"WPS", "Microsoft PowerPoint", "Keynote"}) {
    if (contains(appName, part)) return true;
  }
  // On X11 the owner is the WM_CLASS class (else /proc/<pid>/comm). LibreOffice names its Impress windows,
  // the slide show included, "libreoffice-impress"; WPS Presentation is "Wpp" (program "wpp"), and the
  // single-window WPS Office "wpsoffice". Letter case differs between versions.
  const std::string owner = lowered(appName);
  if (contains(owner, "libreoffice-impress")) return true;
  return owner == "wpp" || owner.rfind("wps", 0) == 0;
}

}  // namespace vumo::window
