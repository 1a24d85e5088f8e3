// Inside the kit: a target file that appears only when it is complete. The
// bytes go to a private temporary file (mkstemp) in the target's folder,
// which commit() renames onto the target; otherwise it is removed.
#pragma once

#include <cstdio>
#include <string>

class _HlvOutputFile {
 public:
  explicit _HlvOutputFile(const char* targetPath);
  ~_HlvOutputFile();
  _HlvOutputFile(const _HlvOutputFile&) = delete;
  _HlvOutputFile& operator=(const _HlvOutputFile&) = delete;

  // Null when the temporary file could not be made (logged).
  FILE* file() const { return file_; }
  // Flushes, closes and renames onto the target; false (logged) on failure.
  bool commit();

 private:
  void discard();

  std::string target_;
  std::string temporary_;
  FILE* file_ = nullptr;
};
