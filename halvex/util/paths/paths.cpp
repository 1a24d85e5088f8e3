#include "halvex/util/paths/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <thread>

#include "halvex/core/settings.h"
#include "halvex/util/text/strings.h"

namespace fs = std::filesystem;

namespace {

bool isSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// A wide path as a local path; false when the text is not valid UTF-16.
bool toLocal(const std::u16string& wide, fs::path& out) {
  try {
    out = fs::path(hlvWideToUtf8(wide));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::u16string toWide(const fs::path& path) {
  try {
    return hlvUtf8ToWide(path.generic_string());
  } catch (const std::exception&) {
    return {};
  }
}

std::string printable(const std::u16string& wide) {
  try {
    return hlvWideToUtf8(wide);
  } catch (const std::exception&) {
    return "<invalid path>";
  }
}

}  // namespace

bool hlvCreateDirectoriesW(const std::u16string& filePath) {
  fs::path path;
  if (!toLocal(filePath, path)) {
    std::cerr << "Error creating directories: invalid path text\n";
    return false;
  }
  fs::path folder = path.parent_path();
  if (folder.empty()) return true;
  std::error_code error;
  fs::create_directories(folder, error);
  if (fs::is_directory(folder)) return true;
  std::cerr << "Error creating directories: " << error.message() << "\n";
  return false;
}

int64_t hlvFileSizeW(const std::u16string& wide) {
  fs::path path;
  std::error_code error;
  if (!toLocal(wide, path) || !fs::is_regular_file(path, error)) return -1;
  auto size = fs::file_size(path, error);
  return error ? -1 : static_cast<int64_t>(size);
}

bool hlvIsDirectoryW(const std::u16string& wide) {
  fs::path path;
  std::error_code error;
  return toLocal(wide, path) && fs::is_directory(path, error);
}

bool hlvPathExistsW(const std::u16string& wide) {
  fs::path path;
  std::error_code error;
  return toLocal(wide, path) && fs::exists(path, error);
}

std::string hlvPathFileName(const std::string& path) {
  size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::u16string hlvPathFileNameW(const std::u16string& path) {
  size_t at = path.find_last_of(u"/\\");
  return at == std::u16string::npos ? path : path.substr(at + 1);
}

std::string hlvPathStem(const std::string& path) {
  std::string name = hlvPathFileName(path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::u16string hlvPathParentW(const std::u16string& path) {
  std::u16string text = path;
  while (text.size() > 1 && isSeparator(text.back())) text.pop_back();
  size_t at = text.find_last_of(u"/\\");
  if (at == std::u16string::npos) return {};
  std::u16string parent = text.substr(0, at);
  while (parent.size() > 1 && isSeparator(parent.back())) parent.pop_back();
  if (parent.empty()) parent = text.substr(0, 1);  // the root itself
  return parent;
}

std::string hlvPathToPosix(const std::string& path) {
  std::string out = path;
  std::replace(out.begin(), out.end(), '\\', '/');
  bool driveLetter = out.size() >= 2 && out[1] == ':' &&
                     ((out[0] >= 'A' && out[0] <= 'Z') || (out[0] >= 'a' && out[0] <= 'z'));
  if (driveLetter) out.erase(1, 1);
  if (out.empty() || out[0] != '/') out.insert(0, 1, '/');
  return out;
}

std::string hlvPathToWindows(const std::string& path) {
  std::string out = path;
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

std::u16string hlvQuotedPathW(const std::u16string& path) {
  std::u16string out;
  for (char16_t c : path)
    if (c != u'"') out += c == u'/' ? u'\\' : c;
  if (out.find(u' ') != std::u16string::npos) out = u"\"" + out + u"\"";
  return out;
}

std::u16string hlvUnquoteW(const std::u16string& path) {
  std::u16string out;
  for (char16_t c : path)
    if (c != u'"' && c != u'\'') out += c;
  return out;
}

std::u16string hlvRelativePath(const std::u16string& wide, const std::u16string& wideBase) {
  fs::path path, base;
  if (!toLocal(wide, path) || !toLocal(wideBase, base)) return {};
  path = path.lexically_normal();
  base = base.lexically_normal();
  if (path.root_path() != base.root_path()) {
    std::cerr << "Error: Paths have different roots. path: [" << printable(wide) << "] base: ["
              << printable(wideBase) << "]\n";
    return {};
  }
  fs::path relative = path.lexically_relative(base);
  // A path beside the base has no part below it; "../" must never reach a
  // server path.
  if (relative.empty() || relative == "." || *relative.begin() == "..") return {};
  return toWide(relative);
}

std::u16string hlvRelativePathW(const std::u16string& wideBase, const std::u16string& wide) {
  fs::path path, base;
  if (!toLocal(hlvUnquoteW(wide), path) || !toLocal(hlvUnquoteW(wideBase), base)) return {};
  std::error_code error;
  path = fs::absolute(path, error).lexically_normal();
  if (error) return {};
  base = fs::absolute(base, error).lexically_normal();
  if (error) return {};
  fs::path relative = path.lexically_relative(base);
  if (relative.empty()) return {};
  if (*relative.begin() == "..") return {};
  std::u16string text = toWide(relative);
  while (text.size() > 1 && text.back() == u'/') text.pop_back();
  return text;
}

std::shared_ptr<std::vector<uint8_t>> hlvReadFileBytes(const std::u16string& wide) {
  fs::path path;
  if (!toLocal(wide, path)) return nullptr;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  // Sized once from the file and filled by reads as large as what is left:
  // callers read many small files, where growing in 64 KiB steps cost more
  // than the reading. A file that grows meanwhile is read to its end.
  auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(std::max<off_t>(info.st_size, 0)));
  size_t filled = 0;
  for (;;) {
    if (filled == bytes->size()) bytes->resize(filled + (1 << 16));
    ssize_t got = ::read(fd, bytes->data() + filled, bytes->size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ::close(fd);
      if (got < 0) return nullptr;
      bytes->resize(filled);
      return bytes;
    }
    filled += static_cast<size_t>(got);
  }
}

bool hlvRemoveFileRetry(const std::string& path, unsigned seconds) {
  if (std::remove(path.c_str()) == 0) return true;
  std::thread([path, seconds] {
    std::this_thread::sleep_for(std::chrono::milliseconds(hlvScaleMs(uint64_t(seconds) * 1000)));
    if (std::remove(path.c_str()) != 0) std::cerr << "Failed to remove file: " << path << "\n";
  }).detach();
  return false;
}

bool hlvWriteRandomFile(const std::string& path, uint64_t count) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  std::random_device device;
  std::mt19937 engine(device());
  std::vector<char> block(1 << 16);
  while (count > 0) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(count, block.size()));
    for (size_t i = 0; i < chunk; ++i) block[i] = static_cast<char>(engine() & 0xFF);
    file.write(block.data(), static_cast<std::streamsize>(chunk));
    count -= chunk;
  }
  return static_cast<bool>(file.flush());
}
