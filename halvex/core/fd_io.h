// Small helpers over file descriptors shared by the core's writers.
#pragma once

#include <cerrno>
#include <string_view>
#include <unistd.h>

// Writes every byte, going on after interrupted or partial writes; false on
// the first real error.
inline bool _hlvWriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}
