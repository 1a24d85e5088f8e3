// The registry store file.
//
// A line-based text file, so that a person can read it:
//   vantrel-registry 1
//   [<key path>]
//   <value name> <type number> <data>
// Every field is escaped: bytes up to the blank, "%", "[" and 0x7F become
// "%XX", and an empty field is a lone "%". Numbers are decimal, bytes are
// lower-case hexadecimal.
#include "halvex/platform/registry/store_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "halvex/core/log.h"
#include "halvex/core/settings.h"

namespace {

constexpr std::string_view kMagic = "vantrel-registry 1";
constexpr const char* kStoreName = "machine.store";
constexpr const char* kLockName = "machine.lock";

bool _equalsFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool _startsWithFolded(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && _equalsFolded(text.substr(0, prefix.size()), prefix);
}

// --- escaping -----------------------------------------------------------------

bool _needsEscape(unsigned char c) { return c <= ' ' || c == '%' || c == '[' || c == 0x7F; }

void _appendEscaped(std::string* out, std::string_view field) {
  static const char kHex[] = "0123456789ABCDEF";
  if (field.empty()) {
    out->push_back('%');
    return;
  }
  for (unsigned char c : field) {
    if (_needsEscape(c)) {
      out->push_back('%');
      out->push_back(kHex[c >> 4]);
      out->push_back(kHex[c & 15]);
    } else {
      out->push_back(char(c));
    }
  }
}

int _hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> _unescape(std::string_view field) {
  if (field == "%") return std::string();
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      out.push_back(field[i]);
      continue;
    }
    if (i + 2 >= field.size()) return std::nullopt;
    int high = _hexDigit(field[i + 1]), low = _hexDigit(field[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(char(high * 16 + low));
    i += 2;
  }
  return out;
}

std::string _toHex(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

std::optional<std::string> _fromHex(std::string_view hex) {
  if (hex == "%") return std::string();
  if (hex.size() % 2) return std::nullopt;
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    int high = _hexDigit(hex[i]), low = _hexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(char(high * 16 + low));
  }
  return out;
}

std::optional<uint64_t> _parseNumber(std::string_view text, uint64_t max) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t digit = uint64_t(c - '0');
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// The stored type number as a type; none for a number no value type has
// (the enumeration cannot hold every byte).
std::optional<HLV_REGISTRY_TYPE> _typeOf(uint64_t number) {
  for (HLV_REGISTRY_TYPE type : {HLV_REG_SZ, HLV_REG_BINARY, HLV_REG_DWORD, HLV_REG_QWORD})
    if (number == uint64_t(type)) return type;
  return std::nullopt;
}

bool _parseValueLine(std::string_view line, _RegValue* value) {
  size_t first = line.find(' ');
  if (first == std::string_view::npos) return false;
  size_t second = line.find(' ', first + 1);
  if (second == std::string_view::npos) return false;
  std::optional<std::string> name = _unescape(line.substr(0, first));
  std::optional<uint64_t> number = _parseNumber(line.substr(first + 1, second - first - 1), 255);
  std::optional<HLV_REGISTRY_TYPE> type = number ? _typeOf(*number) : std::nullopt;
  std::string_view data = line.substr(second + 1);
  if (!name || name->empty() || !type) return false;
  value->name = *name;
  value->type = *type;
  switch (value->type) {
    case HLV_REG_SZ: {
      std::optional<std::string> text = _unescape(data);
      if (!text) return false;
      value->bytes = *text;
      return true;
    }
    case HLV_REG_BINARY: {
      std::optional<std::string> bytes = _fromHex(data);
      if (!bytes) return false;
      value->bytes = *bytes;
      return true;
    }
    case HLV_REG_DWORD:
    case HLV_REG_QWORD: {
      std::optional<uint64_t> number =
          _parseNumber(data, value->type == HLV_REG_DWORD ? UINT32_MAX : UINT64_MAX);
      if (!number) return false;
      value->number = *number;
      return true;
    }
    default:
      return false;
  }
}

// --- files ----------------------------------------------------------------------

std::string _storeFolder() {
  return std::string(hlvSettingsHome()) + "/" + hlvSettingText(HLV_SETTING_PLATFORM_REGISTRY_FOLDER);
}

bool _ensureFolder(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return true;
  hlvLogError("registry: cannot create the folder '%s': %s\n", folder.c_str(), strerror(errno));
  return false;
}

struct _FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  int64_t mtimeNs = 0;
  bool operator==(const _FileStamp&) const = default;
};

_FileStamp _stampOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

enum class _LoadResult { kLoaded, kMissing, kFailed };

_LoadResult _loadFile(const std::string& path, _RegStore* store, _FileStamp* stamp) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return _LoadResult::kMissing;
    hlvLogError("registry: cannot open '%s': %s\n", path.c_str(), strerror(errno));
    return _LoadResult::kFailed;
  }
  struct stat st {};
  std::string text;
  bool ok = fstat(fd, &st) == 0;
  if (ok) {
    char buffer[65536];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof(buffer))) > 0) text.append(buffer, size_t(got));
    ok = got == 0;
  }
  close(fd);
  _RegStore loaded;
  if (!ok || !_hlvRegistryParse(text, &loaded)) {
    hlvLogError("registry: '%s' is not a readable registry store\n", path.c_str());
    return _LoadResult::kFailed;
  }
  *store = std::move(loaded);
  *stamp = _stampOf(st);
  return _LoadResult::kLoaded;
}

bool _writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t put = write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += size_t(put);
  }
  return true;
}

bool _replaceFile(const std::string& folder, const std::string& path, const std::string& text) {
  std::string temporary = folder + "/.machine.store.XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) {
    hlvLogError("registry: cannot create a temporary file in '%s': %s\n", folder.c_str(), strerror(errno));
    return false;
  }
  bool ok = fchmod(fd, 0600) == 0 && _writeAll(fd, text) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok && rename(temporary.c_str(), path.c_str()) == 0) return true;
  hlvLogError("registry: cannot write '%s': %s\n", path.c_str(), strerror(errno));
  unlink(temporary.c_str());
  return false;
}

// The last store this process saw, to spare re-reading an unchanged file.
struct _Cache {
  std::mutex mutex;
  std::string path;
  _FileStamp stamp;
  bool valid = false;
  _RegStore store;
};

_Cache& _cache() {
  static _Cache cache;
  return cache;
}

// With the cache mutex held: brings the cache up to date with the file.
bool _refreshLocked(_Cache& cache, const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return false;
    cache.store = _RegStore();
    cache.path = path;
    cache.stamp = _FileStamp();
    cache.valid = true;
    return true;
  }
  if (cache.valid && cache.path == path && cache.stamp == _stampOf(st)) return true;
  _RegStore store;
  _FileStamp stamp;
  switch (_loadFile(path, &store, &stamp)) {
    case _LoadResult::kFailed:
      cache.valid = false;
      return false;
    case _LoadResult::kMissing:
      store = _RegStore();
      stamp = _FileStamp();
      break;
    case _LoadResult::kLoaded:
      break;
  }
  cache.store = std::move(store);
  cache.stamp = stamp;
  cache.path = path;
  cache.valid = true;
  return true;
}

class _LockFile {
 public:
  explicit _LockFile(const std::string& path) {
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      hlvLogError("registry: cannot open the lock '%s': %s\n", path.c_str(), strerror(errno));
      return;
    }
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      hlvLogError("registry: cannot lock '%s': %s\n", path.c_str(), strerror(errno));
      close(fd_);
      fd_ = -1;
      return;
    }
  }
  ~_LockFile() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  _LockFile(const _LockFile&) = delete;
  _LockFile& operator=(const _LockFile&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace

// --- model ----------------------------------------------------------------------

_RegValue* _RegKey::find(std::string_view name) {
  for (_RegValue& value : values)
    if (_equalsFolded(value.name, name)) return &value;
  return nullptr;
}

const _RegValue* _RegKey::find(std::string_view name) const {
  return const_cast<_RegKey*>(this)->find(name);
}

void _RegKey::put(_RegValue value) {
  if (_RegValue* existing = find(value.name)) {
    value.name = existing->name;
    *existing = std::move(value);
  } else {
    values.push_back(std::move(value));
  }
}

bool _RegKey::erase(std::string_view name) {
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (_equalsFolded(it->name, name)) {
      values.erase(it);
      return true;
    }
  }
  return false;
}

_RegKey* _RegStore::find(std::string_view path) {
  auto it = keys.find(_hlvRegistryFold(path));
  return it == keys.end() ? nullptr : &it->second;
}

const _RegKey* _RegStore::find(std::string_view path) const {
  return const_cast<_RegStore*>(this)->find(path);
}

_RegKey& _RegStore::create(std::string_view path) {
  _RegKey* key = nullptr;
  for (size_t next = 0;;) {
    size_t end = path.find('\\', next);
    std::string_view prefix = path.substr(0, end);
    _RegKey& level = keys[_hlvRegistryFold(prefix)];
    if (level.path.empty()) level.path = std::string(prefix);
    key = &level;
    if (end == std::string_view::npos) return *key;
    next = end + 1;
  }
}

bool _RegStore::eraseTree(std::string_view path) {
  std::string folded = _hlvRegistryFold(path);
  bool erased = keys.erase(folded) > 0;
  std::string below = folded + "\\";
  for (auto it = keys.lower_bound(below); it != keys.end() && it->first.compare(0, below.size(), below) == 0;) {
    it = keys.erase(it);
    erased = true;
  }
  return erased;
}

std::vector<std::string> _RegStore::subKeyNames(std::string_view path) const {
  std::string below = _hlvRegistryFold(path) + "\\";
  std::vector<std::string> names;
  for (auto it = keys.lower_bound(below); it != keys.end(); ++it) {
    if (it->first.compare(0, below.size(), below) != 0) break;
    if (it->first.find('\\', below.size()) != std::string::npos) continue;
    names.push_back(it->second.path.substr(below.size()));
  }
  return names;
}

std::string _hlvRegistryFold(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = char(tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string _hlvRegistryCanonicalPath(std::string_view path) {
  for (std::string_view root : {"HKEY_LOCAL_MACHINE\\", "HKLM\\"}) {
    if (_startsWithFolded(path, root)) {
      path.remove_prefix(root.size());
      break;
    }
  }
  std::string out;
  for (char c : path) {
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out.push_back(c);
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

std::string _hlvRegistrySerialize(const _RegStore& store) {
  std::string out(kMagic);
  out.push_back('\n');
  for (const auto& [folded, key] : store.keys) {
    out.push_back('[');
    _appendEscaped(&out, key.path);
    out += "]\n";
    for (const _RegValue& value : key.values) {
      _appendEscaped(&out, value.name);
      out += ' ';
      out += std::to_string(int(value.type));
      out += ' ';
      switch (value.type) {
        case HLV_REG_SZ:
          _appendEscaped(&out, value.bytes);
          break;
        case HLV_REG_BINARY:
          out += value.bytes.empty() ? std::string("%") : _toHex(value.bytes);
          break;
        default:
          out += std::to_string(value.number);
          break;
      }
      out.push_back('\n');
    }
  }
  return out;
}

bool _hlvRegistryParse(std::string_view text, _RegStore* store) {
  size_t lineEnd = text.find('\n');
  if (text.substr(0, lineEnd) != kMagic) return false;
  _RegStore parsed;
  _RegKey* key = nullptr;
  while (lineEnd != std::string_view::npos) {
    size_t begin = lineEnd + 1;
    lineEnd = text.find('\n', begin);
    std::string_view line = text.substr(begin, lineEnd == std::string_view::npos ? std::string_view::npos
                                                                                  : lineEnd - begin);
    if (line.empty()) continue;
    if (line.front() == '[') {
      if (line.size() < 3 || line.back() != ']') return false;
      std::optional<std::string> path = _unescape(line.substr(1, line.size() - 2));
      if (!path || path->empty() || _hlvRegistryCanonicalPath(*path) != *path) return false;
      key = &parsed.create(*path);
      continue;
    }
    _RegValue value;
    if (!key || !_parseValueLine(line, &value)) return false;
    key->put(std::move(value));
  }
  *store = std::move(parsed);
  return true;
}

std::string _hlvRegistryFilePath() { return _storeFolder() + "/" + kStoreName; }

bool _hlvRegistryRead(const std::function<void(const _RegStore&)>& read) {
  _Cache& cache = _cache();
  std::lock_guard<std::mutex> guard(cache.mutex);
  if (!_refreshLocked(cache, _hlvRegistryFilePath())) return false;
  read(cache.store);
  return true;
}

bool _hlvRegistryUpdate(const std::function<bool(_RegStore&)>& change, bool* changed) {
  if (changed) *changed = false;
  std::string folder = _storeFolder();
  if (!_ensureFolder(folder)) return false;
  std::string path = folder + "/" + kStoreName;
  _Cache& cache = _cache();
  // The process mutex first, then the file lock: every thread of this process
  // takes them in this order.
  std::lock_guard<std::mutex> guard(cache.mutex);
  _LockFile lock(folder + "/" + kLockName);
  if (!lock.held()) return false;
  if (!_refreshLocked(cache, path)) return false;
  _RegStore edited = cache.store;
  if (!change(edited)) return true;
  if (changed) *changed = true;
  if (!_replaceFile(folder, path, _hlvRegistrySerialize(edited))) return false;
  struct stat st {};
  cache.store = std::move(edited);
  cache.path = path;
  cache.valid = stat(path.c_str(), &st) == 0;
  if (cache.valid) cache.stamp = _stampOf(st);
  return true;
}
