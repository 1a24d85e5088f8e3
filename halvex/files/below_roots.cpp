/*
 * Matches absolute paths against a list of roots by text, then lets the confined calls resolve
 * what remains. The matching yields candidates in the order of the roots; they are opened and
 * tried until one accepts, so a refusal under one root does not rule out the next. Nothing is kept
 * between calls: roots are resolved and opened again each time.
 */
#include "halvex/files/below_roots.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "halvex/files/confined.h"

namespace {

// The part of the path below the root; false when the path does not start
// with the root and a separator.
bool nameBelowRoot(const std::string& path, std::string root, std::string* name) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (root.empty() || path.compare(0, root.size(), root) != 0) return false;
  if (root == "/") {
    *name = path.substr(1);
    return true;
  }
  // The match must end on a component: with root "/data", "/data/x" gives "x" and "/data" gives
  // "", while "/database" is refused. The rest is not checked here; "/data/../x" gives "../x",
  // which the confined calls refuse.
  if (path.size() > root.size() && path[root.size()] != '/' && path[root.size()] != '\\') return false;
  *name = path.size() > root.size() ? path.substr(root.size() + 1) : std::string();
  return true;
}

std::string realFolder(const std::string& path) {
  char buffer[PATH_MAX];
  return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// The root's own text and the folder it resolves to, either of which a
// server may name.
std::vector<std::string> rootForms(const std::string& root) {
  if (root.empty()) return {};
  std::string real = realFolder(root);
  // A root that does not resolve is matched by its text alone.
  if (real.empty() || real == root) return {root};
  return {root, real};
}

// Runs `use` on each root the path lies below, opened as a confined root,
// until it returns true.
template <typename Use>
bool firstTaker(const std::string& path, const std::vector<std::string>& roots, Use use) {
  for (const hlvBelowRoot& below : hlvPathBelowRoots(path, roots)) {
    HLV_CONFINED* opened = nullptr;
    if (hlvConfinedOpenRoot(below.root.c_str(), 0, &opened) != HLV_CONFINED_OK) continue;
    hlvConfinedRootPtr root(opened);
    if (use(root.get(), below)) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> hlvRootsFromList(const std::string& text) {
  std::vector<std::string> roots;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    // The last item ends at size(), which puts start one past it and stops the loop. "/a;;/b"
    // gives "/a" and "/b".
    if (end == std::string::npos) end = text.size();
    if (end > start) roots.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return roots;
}

std::vector<hlvBelowRoot> hlvPathBelowRoots(const std::string& path, const std::vector<std::string>& roots) {
  std::vector<hlvBelowRoot> found;
  if (path.empty() || path[0] != '/') return found;
  for (const std::string& root : roots)
    for (const std::string& form : rootForms(root)) {
      hlvBelowRoot below;
      // Nested roots both match: for "/srv" and "/srv/in", the path "/srv/in/x" gives "in/x" and
      // then "x".
      if (nameBelowRoot(path, form, &below.name)) {
        below.root = form;
        found.push_back(std::move(below));
      }
    }
  return found;
}

std::string hlvMakeFolderBelowRoots(const std::string& path, const std::vector<std::string>& roots) {
  std::string made;
  firstTaker(path, roots, [&](HLV_CONFINED* root, const hlvBelowRoot& below) {
    std::string folder = below.name.empty() ? below.root : hlvConfinedJoin(below.root, below.name);
    // An empty folder means the join refused the name, which is tested before anything is made. An
    // empty name is the root itself, already opened and so existing.
    if (folder.empty() || (!below.name.empty() && hlvConfinedMakeFolders(root, below.name) != HLV_CONFINED_OK))
      return false;
    made = folder;
    return true;
  });
  return made;
}

bool hlvFileBelowRoots(const std::string& path, const std::vector<std::string>& roots) {
  return firstTaker(path, roots, [](HLV_CONFINED* root, const hlvBelowRoot& below) {
    struct stat info {};
    // An empty name is the root, which is a folder. The stat does not follow a link in the last
    // component, so a link does not pass as a regular file.
    return !below.name.empty() && hlvConfinedStat(root, below.name, &info) == HLV_CONFINED_OK &&
           S_ISREG(info.st_mode);
  });
}

bool hlvFolderBelowRoots(const std::string& path, const std::vector<std::string>& roots) {
  return firstTaker(path, roots, [](HLV_CONFINED* root, const hlvBelowRoot& below) {
    // The confined call would refuse an empty name, but the root has just been opened as a folder.
    return below.name.empty() || hlvConfinedCheckFolder(root, below.name) == HLV_CONFINED_OK;
  });
}
