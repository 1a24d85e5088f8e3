// Path texts: the wire form, flattening, splitting, and path descriptions.
#include "halvex/files/paths.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <string_view>

#include "halvex/files/local_path.h"

namespace {

bool _isSeparator(char c) { return c == '/' || c == '\\'; }

// The cast matters: std::isalpha is undefined for negative values, which the bytes of UTF-8 text
// can be where char is signed.
bool _isBareDrive(std::string_view text) {
  return text.size() == 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
}

// Trimmed, without double quotes.
std::string _trimmedUnquoted(const char* text) {
  std::string out;
  if (!text) return out;
  for (const char* c = text; *c; ++c)
    if (*c != '"') out += *c;
  size_t first = 0;
  while (first < out.size() && std::isspace(static_cast<unsigned char>(out[first]))) ++first;
  size_t last = out.size();
  while (last > first && std::isspace(static_cast<unsigned char>(out[last - 1]))) --last;
  return out.substr(first, last - first);
}

// Runs of separators collapsed to their first (a leading pair kept), trailing
// separators removed beyond that root.
std::string _collapsed(const std::string& text) {
  std::string out;
  // The root is the part that trailing removal may not touch. For "//srv//a/" it is 2: the pair is
  // copied, the second "/" before "a" is skipped and the last one popped, giving "//srv/a".
  size_t root = 0;
  if (text.size() >= 2 && _isSeparator(text[0]) && _isSeparator(text[1])) root = 2;
  else if (!text.empty() && _isSeparator(text[0])) root = 1;
  out.append(text, 0, root);
  for (size_t i = root; i < text.size(); ++i) {
    if (_isSeparator(text[i]) && !out.empty() && _isSeparator(out.back())) continue;
    out += text[i];
  }
  while (out.size() > root && _isSeparator(out.back())) out.pop_back();
  return out;
}

size_t _lastSeparator(std::string_view text) { return text.find_last_of("/\\"); }

// Position of the extension's dot in a name; npos when the name has none (a
// leading dot alone marks a hidden name, not an extension).
size_t _extensionDot(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view::npos : dot;
}

// Expects text from _hlvLocalPath, where "/" is the sole separator. "/a/b" gives "/a", "/a" gives
// "/", a lone "/" gives itself, and "a" gives "".
std::string _parentOf(const std::string& local) {
  size_t cut = local.find_last_of('/');
  if (cut == std::string::npos) return {};
  return cut == 0 ? "/" : local.substr(0, cut);
}

std::string _lastComponent(const std::string& local) {
  size_t cut = local.find_last_of('/');
  return cut == std::string::npos ? local : local.substr(cut + 1);
}

}  // namespace

const char* hlvPathNormalize(const char* path, CStore* store) {
  if (!path || !store) return nullptr;
  std::string text(path);
  for (char& c : text)
    if (c == '/') c = '\\';
  std::string out = _collapsed(text);
  // Has to follow the collapsing, which strips the end of a drive root: "C:/" becomes "C:\", then
  // "C:", and gets its "\" back here.
  if (_isBareDrive(out)) out += '\\';
  return store->strdup(out.c_str());
}

const char* hlvPathFlatten(const char* text, CStore* store) {
  if (!text || !store) return nullptr;
  std::string out;
  for (const char* c = text; *c; ++c)
    if (*c != '\\' && *c != '/' && *c != ':') out += *c;
  return store->strdup(out.c_str());
}

const char* hlvPathNamePtr(const char* path) {
  if (!path) return nullptr;
  const char* slash = std::strrchr(path, '/');
  const char* backslash = std::strrchr(path, '\\');
  const char* last = slash > backslash ? slash : backslash;
  return last ? last + 1 : nullptr;
}

hlvPathParts::hlvPathParts(const char* path, bool isFolder) {
  path_ = _collapsed(_trimmedUnquoted(path));
  size_t cut = _lastSeparator(path_);
  fileName_ = cut == std::string::npos ? path_ : path_.substr(cut + 1);
  if (isFolder) {
    dir_ = path_;
  } else if (cut != std::string::npos) {
    // A cut at 0 means the file sits at the root, so the separator itself is kept as the folder.
    dir_ = path_.substr(0, cut == 0 ? 1 : cut);
    // For "C:/a.txt" the cut is 2 and leaves "C:"; adding the separator found there restores "C:/"
    // in the caller's own spelling.
    if (_isBareDrive(dir_)) dir_ += path_[cut];
  }
}

hlvPathInfo::hlvPathInfo(const char* text) {
  std::string local = _hlvLocalPath(_trimmedUnquoted(text).c_str());
  path = store_.strdup(local.c_str());
  struct stat info;
  // Any failure of stat counts as not existing, a denied access as much as a missing file.
  if (local.empty() || ::stat(local.c_str(), &info) != 0) return;
  exists = true;
  isFolder = S_ISDIR(info.st_mode);
  std::string directoryText = isFolder ? local : _parentOf(local);
  // A relative name without "/" has no parent text. For an existing file "a.txt" the directory
  // becomes ".", folderName "." and parentFolder "".
  if (directoryText.empty()) directoryText.assign(1, '.');
  directory = store_.strdup(directoryText.c_str());
  folderName = store_.strdup(_lastComponent(directoryText).c_str());
  parentFolder = store_.strdup(_parentOf(directoryText).c_str());
  if (isFolder) return;
  std::string name = _lastComponent(local);
  size_t dot = _extensionDot(name);
  fileName = store_.strdup(name.c_str());
  extension = store_.strdup(dot == std::string::npos ? "" : name.c_str() + dot + 1);
  // With dot at npos, substr takes the whole name. "a.tar.gz" splits into "a.tar" and "gz", while
  // ".rc" keeps ".rc" as its base name and has no extension.
  baseName = store_.strdup(name.substr(0, dot).c_str());
}
