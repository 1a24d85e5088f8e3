// Local paths that someone else named (a server, a stored record), accepted
// only below folders the caller chose: its roots.
//
// A path is below a root when it starts with the root's own text or with the
// folder the root resolves to, followed by a separator; what follows is then
// a name for the confined calls (confined.h), never a path: it is walked one
// component at a time below the root, refusing links and "..". A text check
// alone would not do, since a link already below the root changes where the
// bytes land.
//
// Every refusal of the confined walk is logged there; a path below no root is
// refused here without a line (callers log it with what asked for it).
#pragma once

#include <string>
#include <vector>

// The root a path lies below and the name below it ("" for the root itself).
struct hlvBelowRoot {
  std::string root;
  std::string name;
};

// Roots from a text of folders separated by ";" (empty items skipped).
std::vector<std::string> hlvRootsFromList(const std::string& text);

// Every root (in order) that the absolute path lies below, each with its name.
std::vector<hlvBelowRoot> hlvPathBelowRoots(const std::string& path, const std::vector<std::string>& roots);

// Makes the folder the path names, below the first root that takes it, one
// component at a time; its local path, or "" when no root does.
std::string hlvMakeFolderBelowRoots(const std::string& path, const std::vector<std::string>& roots);

// True when the path names an existing regular file (folder: an existing
// folder) below a root, reached without a link or "..".
bool hlvFileBelowRoots(const std::string& path, const std::vector<std::string>& roots);
bool hlvFolderBelowRoots(const std::string& path, const std::vector<std::string>& roots);
