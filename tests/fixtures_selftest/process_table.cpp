#include "process_table.h"

#include <dirent.h>

#include <fstream>
#include <string>

namespace {

// The state letter and parent pid from /proc/<pid>/stat; false when the process is gone.
bool readStat(pid_t pid, char& state, pid_t& parent) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(in, text)) return false;
  const size_t commEnd = text.rfind(')');  // the command name may hold spaces and parentheses
  if (commEnd == std::string::npos || commEnd + 4 >= text.size()) return false;
  state = text[commEnd + 2];
  parent = static_cast<pid_t>(std::stol(text.substr(commEnd + 4)));
  return true;
}

}  // namespace

std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> children;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return children;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto pid = static_cast<pid_t>(std::stol(name));
    char state = 0;
    pid_t itsParent = 0;
    if (readStat(pid, state, itsParent) && itsParent == parent) children.push_back(pid);
  }
  ::closedir(proc);
  return children;
}

bool isAlive(pid_t pid) {
  char state = 0;
  pid_t parent = 0;
  return readStat(pid, state, parent) && state != 'Z' && state != 'X';
}
