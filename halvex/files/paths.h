// Path texts, without touching the disk (hlvPathInfo aside).
//
// Local paths use "/"; the service and our stored files use "\". These helpers
// take both; hlvPathNormalize produces the "\" form on purpose, for texts that
// go into records or stored files.
#pragma once

#include <string>

#include "halvex/core/store.h"

// "/" turned into "\", runs of separators collapsed (a leading "\\" kept),
// trailing separators removed (a lone "\" stays), a bare "X:" given "\".
// Owned by the store; null for null.
const char* hlvPathNormalize(const char* path, CStore* store);
// The text with every "\", "/" and ":" removed, owned by the store; null for null.
const char* hlvPathFlatten(const char* text, CStore* store);
// Pointer into path just past its last "\" or "/"; null when it has none.
const char* hlvPathNamePtr(const char* path);

// The parts of a path split as text. The path is trimmed, its double quotes
// removed, runs of separators collapsed (a leading pair kept) and trailing
// separators removed; each separator stays as given.
class hlvPathParts {
 public:
  hlvPathParts(const char* path, bool isFolder);
  // The last component, extension included ("" for an empty path).
  const char* fileName() const { return fileName_.c_str(); }
  // The folder part: the path itself when it names a folder, else everything
  // before the last separator ("" when there is none; "/" for a file at the root).
  const char* dir() const { return dir_.c_str(); }
  // The cleaned full path.
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
  std::string dir_;
  std::string fileName_;
};

// Description of a UTF-8 path: trimmed, double quotes removed, trailing
// separators stripped, in local form ("/"). The parts are filled when the path
// exists; otherwise only path is set and the others are "". Never null.
//   directory:    the folder itself, or the folder that holds the file
//   folderName:   last component of directory
//   parentFolder: the folder that holds directory
//   fileName:     file name with its extension ("" for a folder)
//   extension:    after the last "." of the file name, without the dot
//   baseName:     the file name without "." and extension
// A name whose only "." is its first character has no extension.
class hlvPathInfo {
 public:
  explicit hlvPathInfo(const char* path);
  hlvPathInfo(const hlvPathInfo&) = delete;
  hlvPathInfo& operator=(const hlvPathInfo&) = delete;

  bool exists = false;
  bool isFolder = false;
  const char* path = "";
  const char* directory = "";
  const char* folderName = "";
  const char* parentFolder = "";
  const char* fileName = "";
  const char* extension = "";
  const char* baseName = "";

 private:
  CStore store_;
};
