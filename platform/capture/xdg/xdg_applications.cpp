#include "capture/xdg/xdg_applications.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "capture/xdg/png_file.h"
#include "capture/xdg/svg_file.h"

namespace vumo::capture {
namespace {

namespace fs = std::filesystem;

// Desktop files live in applications/ and its sub-folders; a few levels are all that is ever used.
constexpr int kMaxFolderDepth = 3;
constexpr int kIconSizes[] = {512, 256, 192, 128, 96, 64, 48, 32, 24, 22, 16};
// Large enough for any icon bound a picker uses; the icon is scaled to its bound afterwards.
constexpr int kSvgIconSide = 256;

std::vector<std::string> splitPaths(const char* value) {
  std::vector<std::string> out;
  std::string s = value ? value : "";
  size_t start = 0;
  while (start <= s.size()) {
    const size_t end = s.find(':', start);
    std::string part = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!part.empty() && part.front() == '/') out.push_back(part);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// The keys of the [Desktop Entry] group; localised keys (Name[de]) are left out.
std::map<std::string, std::string> readDesktopEntry(const fs::path& file) {
  std::map<std::string, std::string> keys;
  std::ifstream in(file);
  std::string line;
  bool inEntry = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    const size_t eq = line.find('=');
    if (!inEntry || eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    size_t valueStart = eq + 1;
    while (valueStart < line.size() && line[valueStart] == ' ') ++valueStart;
    keys.emplace(key, line.substr(valueStart));
  }
  return keys;
}

bool isRegularFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

}  // namespace

XdgApplications XdgApplications::fromEnvironment() {
  std::vector<std::string> dirs;
  if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && dataHome[0] == '/') {
    dirs.push_back(dataHome);
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    dirs.push_back(std::string(home) + "/.local/share");
  }
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  std::vector<std::string> system = splitPaths(dataDirs && dataDirs[0] ? dataDirs : "/usr/local/share:/usr/share");
  dirs.insert(dirs.end(), system.begin(), system.end());
  return XdgApplications(std::move(dirs));
}

XdgApplications::XdgApplications(std::vector<std::string> dataDirs) : dataDirs_(std::move(dataDirs)) {}

std::optional<std::string> XdgApplications::desktopEntryFor(const std::string& name) const {
  if (name.empty()) return std::nullopt;
  for (const std::string& dir : dataDirs_) {
    const fs::path applications = fs::path(dir) / "applications";
    std::error_code ec;
    fs::recursive_directory_iterator it(applications, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      if (it.depth() >= kMaxFolderDepth) it.disable_recursion_pending();
      const fs::path& file = it->path();
      if (file.extension() != ".desktop" || !isRegularFile(file)) continue;
      const auto keys = readDesktopEntry(file);
      if (keys.count("Hidden") && keys.at("Hidden") == "true") continue;
      auto entryName = keys.find("Name");
      if ((entryName != keys.end() && entryName->second == name) || file.stem() == name) return file.string();
    }
  }
  return std::nullopt;
}

std::optional<std::string> XdgApplications::iconPath(const std::string& icon) const {
  if (icon.empty()) return std::nullopt;
  if (icon.front() == '/') {
    if (isRegularFile(icon)) return icon;
    return std::nullopt;
  }
  // A theme icon name: the largest PNG of the fallback theme, its scalable SVG, then the old pixmaps
  // folder.
  if (icon.find('/') != std::string::npos) return std::nullopt;
  for (int size : kIconSizes) {
    for (const std::string& dir : dataDirs_) {
      const std::string sizeDir = std::to_string(size) + "x" + std::to_string(size);
      const fs::path candidate = fs::path(dir) / "icons" / "hicolor" / sizeDir / "apps" / (icon + ".png");
      if (isRegularFile(candidate)) return candidate.string();
    }
  }
  for (const std::string& dir : dataDirs_) {
    const fs::path candidate = fs::path(dir) / "icons" / "hicolor" / "scalable" / "apps" / (icon + ".svg");
    if (isRegularFile(candidate)) return candidate.string();
  }
  for (const char* extension : {".png", ".svg"}) {
    for (const std::string& dir : dataDirs_) {
      const fs::path candidate = fs::path(dir) / "pixmaps" / (icon + extension);
      if (isRegularFile(candidate)) return candidate.string();
    }
  }
  return std::nullopt;
}

Image::Ptr XdgApplications::iconForFile(const std::string& path) const {
  const fs::path file(path);
  if (file.extension() == ".png") return readPngFile(path);
  if (file.extension() == ".svg") return readSvgFile(path, kSvgIconSide);
  if (file.extension() != ".desktop" || !isRegularFile(file)) return nullptr;
  const auto keys = readDesktopEntry(file);
  auto icon = keys.find("Icon");
  if (icon == keys.end()) return nullptr;
  const auto resolved = iconPath(icon->second);
  // The resolved file is an image, never another desktop entry.
  return resolved && fs::path(*resolved).extension() != ".desktop" ? iconForFile(*resolved) : nullptr;
}

}  // namespace vumo::capture
