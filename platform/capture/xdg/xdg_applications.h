#pragma once

#include <optional>
#include <string>
#include <vector>

#include "capture/image/image.h"

namespace vumo::capture {

// Installed applications as the freedesktop.org desktop entries describe them.
class XdgApplications {
 public:
  // $XDG_DATA_HOME (default ~/.local/share), then $XDG_DATA_DIRS (default /usr/local/share:/usr/share).
  static XdgApplications fromEnvironment();
  explicit XdgApplications(std::vector<std::string> dataDirs);

  // The desktop entry whose Name is `name`, or whose file is named `name`.desktop; the first data
  // folder wins.
  std::optional<std::string> desktopEntryFor(const std::string& name) const;
  // A desktop entry's Icon (an absolute path or a theme icon name), or a PNG or SVG file itself.
  Image::Ptr iconForFile(const std::string& path) const;

 private:
  std::optional<std::string> iconPath(const std::string& icon) const;
  std::vector<std::string> dataDirs_;
};

}  // namespace vumo::capture
