#include "kestrin/pages/working_path.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string pageFindWorkingPath(const std::string& project, const std::string& name) {
  if (project.empty() || name.empty()) return {};
  std::error_code error;
  fs::path root = fs::path(project).lexically_normal();
  if (!root.has_filename() && root.has_parent_path() && root != root.root_path()) root = root.parent_path();
  fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied, error);
  for (const fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
    // The entry's own type: a link to a folder is neither taken nor entered.
    if (!walk->is_directory(error) || walk->is_symlink(error)) continue;
    const fs::path& found = walk->path();
    if (found.filename() != name) continue;
    // Every entry begins with the root: only that leading part goes.
    return "/" + found.lexically_relative(root).generic_string();
  }
  return {};
}
