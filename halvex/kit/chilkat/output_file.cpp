#include "halvex/kit/chilkat/output_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "halvex/core/log.h"

_HlvOutputFile::_HlvOutputFile(const char* targetPath) : target_(targetPath ? targetPath : "") {
  if (target_.empty()) return;
  std::string pattern = target_ + ".part-XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd < 0) {
    hlvLogError("cannot create a temporary file beside '%s': %s\n", target_.c_str(), strerror(errno));
    return;
  }
  file_ = fdopen(fd, "w+b");
  if (!file_) {
    close(fd);
    unlink(pattern.c_str());
    return;
  }
  temporary_ = pattern;
}

_HlvOutputFile::~_HlvOutputFile() { discard(); }

void _HlvOutputFile::discard() {
  if (file_) fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

bool _HlvOutputFile::commit() {
  if (!file_) return false;
  bool written = fflush(file_) == 0 && !ferror(file_);
  written = fclose(file_) == 0 && written;
  file_ = nullptr;
  if (!written || rename(temporary_.c_str(), target_.c_str()) != 0) {
    hlvLogError("cannot write '%s': %s\n", target_.c_str(), strerror(errno));
    discard();
    return false;
  }
  temporary_.clear();
  return true;
}
