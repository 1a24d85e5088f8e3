#include "halvex/core/digest.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "halvex/core/log.h"
#include "halvex/core/store.h"
#include "halvex/core/strings.h"
#include "halvex/core/utf.h"

namespace {

constexpr size_t kReadSize = 1 << 20;

struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, ContextFree>;

struct FileHandle {
  explicit FileHandle(int descriptor) : fd(descriptor) {}
  ~FileHandle() {
    if (fd >= 0) ::close(fd);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int fd;
};

// Fetched once: looking the algorithm up on every call costs more than
// hashing a short text.
const EVP_MD* _sha1() {
  static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA1", nullptr);
  return md;
}

const EVP_MD* _md5() {
  static EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
  return md;
}

// One read buffer per thread, kept for the thread's life: the hashing
// workers read thousands of small files, and a fresh buffer of this size per
// file is an mmap and munmap each time.
unsigned char* _readBuffer() {
  thread_local std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kReadSize]);
  return buffer.get();
}

void _toHex(const unsigned char* digest, unsigned length, char* out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned i = 0; i < length; ++i) {
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 0xF];
  }
  out[2 * length] = '\0';
}

// Digest of a buffer into out (2 * digest size + 1 bytes); false on failure.
bool _digestBytes(const EVP_MD* md, const void* bytes, size_t length, char* out) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned digestLength = 0;
  if (!md || EVP_Digest(bytes, length, digest, &digestLength, md, nullptr) != 1) {
    hlvLogError("Digest of %zu bytes failed", length);
    return false;
  }
  _toHex(digest, digestLength, out);
  return true;
}

const char* _digestToStore(const EVP_MD* md, const void* bytes, size_t length, CStore* store) {
  if (!store || (!bytes && length)) return nullptr;
  char* text = static_cast<char*>(store->alloc(2 * EVP_MAX_MD_SIZE + 1));
  if (!text) return nullptr;
  return _digestBytes(md, bytes ? bytes : "", length, text) ? text : nullptr;
}

}  // namespace

const char* hlvSha1Hex(const void* bytes, size_t length, CStore* store) {
  return _digestToStore(_sha1(), bytes, length, store);
}

char* hlvSha1HexBuf(const void* bytes, size_t length, char* buffer, size_t size) {
  if (!buffer || size < 41 || (!bytes && length)) return nullptr;
  return _digestBytes(_sha1(), bytes ? bytes : "", length, buffer) ? buffer : nullptr;
}

const char* hlvMd5Hex(const void* bytes, size_t length, CStore* store) {
  return _digestToStore(_md5(), bytes, length, store);
}

char* hlvMd5HexBuf(const void* bytes, size_t length, char* buffer, size_t size) {
  if (!buffer || size < 33 || (!bytes && length)) return nullptr;
  return _digestBytes(_md5(), bytes ? bytes : "", length, buffer) ? buffer : nullptr;
}

const char* hlvSha1File(const char* path, CStore* store) {
  if (!path || !store) return nullptr;
  FileHandle file(::open(path, O_RDONLY | O_CLOEXEC));
  int fd = file.fd;
  if (fd < 0) {
    hlvLogError("SHA-1: cannot open \"%s\": %s", path, std::strerror(errno));
    return nullptr;
  }
  struct stat before {};
  if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) {
    hlvLogError("SHA-1: \"%s\" is not a readable file", path);
    return nullptr;
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

  DigestContext context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), _sha1(), nullptr) != 1) {
    hlvLogError("SHA-1: no digest context");
    return nullptr;
  }
  unsigned char* buffer = _readBuffer();
  if (!buffer) {
    hlvLogError("SHA-1: no read buffer");
    return nullptr;
  }
  uint64_t total = 0;
  while (true) {
    ssize_t got = ::read(fd, buffer, kReadSize);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      hlvLogError("SHA-1: read of \"%s\" failed: %s", path, std::strerror(errno));
      return nullptr;
    }
    if (got == 0) break;
    if (EVP_DigestUpdate(context.get(), buffer, static_cast<size_t>(got)) != 1) {
      hlvLogError("SHA-1: digest update failed");
      return nullptr;
    }
    total += static_cast<uint64_t>(got);
  }
  struct stat after {};
  if (::fstat(fd, &after) != 0 || total != static_cast<uint64_t>(before.st_size) ||
      after.st_size != before.st_size) {
    hlvLogError("SHA-1: \"%s\" changed size while it was read", path);
    return nullptr;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned digestLength = 0;
  if (EVP_DigestFinal_ex(context.get(), digest, &digestLength) != 1) {
    hlvLogError("SHA-1: digest final failed");
    return nullptr;
  }
  char* text = static_cast<char*>(store->alloc(2 * digestLength + 1));
  if (text) _toHex(digest, digestLength, text);
  return text;
}

const char* hlvSha1FileW(const char16_t* path, CStore* store) {
  if (!path) return nullptr;
  std::string narrow;
  if (!hlvUtf16ToUtf8(path, std::char_traits<char16_t>::length(path), &narrow)) return nullptr;
  return hlvSha1File(narrow.c_str(), store);
}

const char* hlvSha1Key(const char* text, CStore* store) {
  if (!text || !store) return nullptr;
  std::string key(text);
  hlvStrTrim(key.data());
  key.resize(std::strlen(key.c_str()));
  std::erase_if(key, [](char c) { return c == '\\' || c == '/' || c == ':'; });
  return hlvSha1Hex(key.data(), key.size(), store);
}

// The same CRC as zlib's crc32, several times faster on long buffers
// (carry-less multiplication): a bulk message's CRC is most of what sending
// it costs beyond TLS itself.
uint32_t hlvCrc32Update(uint32_t previous, const void* bytes, size_t length) {
  if (!bytes || length == 0) return previous;
  return libdeflate_crc32(previous, bytes, length);
}

const char* hlvCrc32Text(const char* text, CStore* store) {
  if (!text || !store) return nullptr;
  return store->format("%X", hlvCrc32Update(0, text, std::strlen(text)));
}
