// Process trees and process search over /proc.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/platform/process/process.h"

namespace {

struct _ProcEntry {
  pid_t pid = 0;
  pid_t parent = 0;
  pid_t group = 0;
  std::string comm;
};

bool _readStat(pid_t pid, _ProcEntry* entry) {
  char path[64];
  snprintf(path, sizeof(path), "/proc/%d/stat", int(pid));
  std::ifstream in(path);
  std::string text;
  if (!std::getline(in, text)) return false;
  // "pid (comm) state ppid pgrp ...": comm may hold blanks and parentheses.
  size_t open = text.find('('), close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  std::istringstream rest(text.substr(close + 1));
  char state = 0;
  long parent = 0, group = 0;
  if (!(rest >> state >> parent >> group)) return false;
  entry->pid = pid;
  entry->parent = pid_t(parent);
  entry->group = pid_t(group);
  entry->comm = text.substr(open + 1, close - open - 1);
  return true;
}

std::vector<_ProcEntry> _processes() {
  std::vector<_ProcEntry> entries;
  DIR* dir = opendir("/proc");
  if (!dir) return entries;
  while (struct dirent* item = readdir(dir)) {
    char* end = nullptr;
    long pid = strtol(item->d_name, &end, 10);
    if (pid <= 0 || *end) continue;
    _ProcEntry entry;
    if (_readStat(pid_t(pid), &entry)) entries.push_back(entry);
  }
  closedir(dir);
  return entries;
}

// The spawner id a process carries in its environment, 0 when none or unreadable.
pid_t _spawnerOf(pid_t pid, const std::string& prefix) {
  char path[64];
  snprintf(path, sizeof(path), "/proc/%d/environ", int(pid));
  std::ifstream in(path, std::ios::binary);
  std::string entry;
  while (std::getline(in, entry, '\0')) {
    if (entry.compare(0, prefix.size(), prefix) == 0) return pid_t(atol(entry.c_str() + prefix.size()));
  }
  return 0;
}

// Every process below the root (by parent links) or in its process group.
std::set<pid_t> _treeOf(pid_t root, const std::vector<_ProcEntry>& entries) {
  std::multimap<pid_t, pid_t> children;
  std::set<pid_t> tree;
  for (const _ProcEntry& entry : entries) {
    children.emplace(entry.parent, entry.pid);
    if (entry.group == root && entry.pid != root) tree.insert(entry.pid);
  }
  std::vector<pid_t> pending(tree.begin(), tree.end());
  pending.push_back(root);
  while (!pending.empty()) {
    pid_t parent = pending.back();
    pending.pop_back();
    auto [begin, end] = children.equal_range(parent);
    for (auto it = begin; it != end; ++it)
      if (tree.insert(it->second).second) pending.push_back(it->second);
  }
  tree.erase(root);
  return tree;
}

std::set<pid_t> _selfAndAncestors() {
  std::set<pid_t> chain;
  for (pid_t pid = getpid(); pid > 1 && chain.insert(pid).second;) {
    _ProcEntry entry;
    if (!_readStat(pid, &entry)) break;
    pid = entry.parent;
  }
  return chain;
}

std::string _lower(std::string text) {
  for (char& c : text) c = char(tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string _baseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The names a process answers to: its command name, its executable's file
// name and the file name of its first argument.
std::vector<std::string> _namesOf(pid_t pid, const std::string& comm) {
  std::vector<std::string> names = {_lower(comm)};
  char path[64], target[PATH_MAX + 1];
  snprintf(path, sizeof(path), "/proc/%d/exe", int(pid));
  ssize_t length = readlink(path, target, PATH_MAX);
  if (length > 0) names.push_back(_lower(_baseName(std::string(target, size_t(length)))));
  snprintf(path, sizeof(path), "/proc/%d/cmdline", int(pid));
  std::ifstream in(path, std::ios::binary);
  std::string first;
  if (std::getline(in, first, '\0') && !first.empty()) names.push_back(_lower(_baseName(first)));
  return names;
}

}  // namespace

int ProcessKillTree(pid_t pid) {
  if (pid <= 1 || pid == getpid()) {
    hlvLogError("ProcessKillTree: refusing to end process %d\n", int(pid));
    return 0;
  }
  // The root may be gone already while its process group lives on.
  bool rootAlive = kill(pid, SIGSTOP) == 0;
  // Freeze what we find and look again, until a look finds nothing new: a
  // stopped process cannot fork, so the tree stops growing.
  std::set<pid_t> frozen;
  for (int round = 0; round < 64; ++round) {
    bool grew = false;
    for (pid_t member : _treeOf(pid, _processes())) {
      if (frozen.insert(member).second) {
        kill(member, SIGSTOP);
        grew = true;
      }
    }
    if (!grew) break;
  }
  int signalled = 0;
  for (pid_t member : frozen)
    if (kill(member, SIGKILL) == 0) ++signalled;
  if (rootAlive && kill(pid, SIGKILL) == 0) ++signalled;
  return signalled;
}

bool ProcessTerminate(pid_t pid) {
  if (pid <= 0) return false;
  if (pid == getpid()) {
    fflush(nullptr);
    _exit(0);
  }
  if (kill(pid, SIGKILL) == 0) return true;
  hlvLogError("ProcessTerminate: cannot end process %d: %s\n", int(pid), strerror(errno));
  return false;
}

int hlvSystemKillChildren(pid_t pid) {
  if (pid <= 0) return 0;
  const std::string prefix = std::string(hlvSettingText(HLV_SETTING_PLATFORM_SPAWNER_VARIABLE)) + "=";
  const std::set<pid_t> protectedIds = _selfAndAncestors();
  std::vector<_ProcEntry> entries = _processes();
  std::set<pid_t> matched;
  for (const _ProcEntry& entry : entries) {
    if (entry.pid == pid || protectedIds.count(entry.pid)) continue;
    if (entry.parent == pid || _spawnerOf(entry.pid, prefix) == pid) matched.insert(entry.pid);
  }
  // A grandchild inherits the variable; only the top of each tree counts as a child.
  std::map<pid_t, pid_t> parentOf;
  for (const _ProcEntry& entry : entries) parentOf[entry.pid] = entry.parent;
  int found = 0;
  for (pid_t child : matched) {
    if (matched.count(parentOf[child])) continue;
    ++found;
    ProcessKillTree(child);
  }
  return found;
}

bool hlvProcessIsRunning(const char* names) {
  if (!names) return false;
  std::set<std::string> wanted;
  std::string list = names;
  size_t pos = 0;
  while (pos <= list.size()) {
    size_t end = list.find(',', pos);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(pos, end - pos);
    pos = end + 1;
    size_t first = name.find_first_not_of(" \t"), last = name.find_last_not_of(" \t");
    if (first == std::string::npos) continue;
    name = _lower(name.substr(first, last - first + 1));
    wanted.insert(name);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) wanted.insert(name.substr(0, name.size() - 4));
  }
  if (wanted.empty()) return false;
  for (const _ProcEntry& entry : _processes())
    for (const std::string& name : _namesOf(entry.pid, entry.comm))
      if (wanted.count(name)) return true;
  return false;
}
