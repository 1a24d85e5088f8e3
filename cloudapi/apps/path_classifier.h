// Tells a Unix-style path of the farm side from a Windows path. The project
// folder-sync client uses it on the paths a project names.
//
// On Linux every absolute local path begins with "/", so the classifier
// takes every absolute local path for a farm path: a caller that must tell
// a local folder from a farm one cannot ask this classifier.
// Threads: any; the classifier is read only.
#pragma once

#include <string_view>

struct PathClassifier {
  // The folder-sync client sets acceptRelative false and the other two true;
  // only acceptRelative changes the answer.
  struct Options {
    bool acceptRelative = false;  // "a/b" (forward slashes, no drive) counts as a Unix path
    bool secondFlag = true;
    bool mountPrefixes = true;
  };
  Options options;

  // Trims C white space from both ends of `path` (the caller's view becomes
  // the trimmed one), then: empty gives false; a leading "/" or "~" true;
  // with acceptRelative a text without "\" and without a drive letter that
  // holds "/" true; anything else false.
  bool IsUnixPath(std::string_view& path) const;
};
