#pragma once

#include <optional>
#include <string>

namespace vumo::capture::wayland {

// The portal's restore token, kept in the library's folder so the user is not asked again on the next
// start: $VUMO_CAPTURE_STATE_DIR, else $XDG_STATE_HOME/VumoScreenCapture, else
// ~/.local/state/VumoScreenCapture; the file is "screencast-restore-token" (0600). A folder that is not
// the user's own, or that others may write in, is refused: capture goes on without a token.
class RestoreTokenStore {
 public:
  static RestoreTokenStore fromEnvironment();
  explicit RestoreTokenStore(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }
  // nullopt when there is none; a malformed file is removed, logged and taken as none.
  std::optional<std::string> load() const;
  bool save(const std::string& token) const;
  void forget() const;

  // Tokens are opaque to us, but one that cannot be a D-Bus string of sane length is no token.
  static bool wellFormed(const std::string& token);

 private:
  std::string folder() const;
  std::string fileName() const;

  std::string path_;
};

}  // namespace vumo::capture::wayland
