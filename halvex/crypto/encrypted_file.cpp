/*
 * Puts a file at each end of the stream functions. Encryption and decryption share one routine and
 * differ in the step passed to it: it opens the source, creates a temporary file beside the
 * target, runs the step and renames the result into place. A return before the commit leaves the
 * clean-up to the sink's destructor.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/crypto/cipher_stream.h"
#include "halvex/crypto/crypto.h"

namespace {

class FileSource : public _HlvByteSource {
 public:
  // open() must be checked before read() or failed(), which hand file_ to stdio without a null
  // test.
  explicit FileSource(const char* path) : file_(path ? fopen(path, "rb") : nullptr) {}
  ~FileSource() override {
    if (file_) fclose(file_);
  }
  bool open() const { return file_ != nullptr; }
  size_t read(uint8_t* bytes, size_t size) override { return fread(bytes, 1, size, file_); }
  bool failed() const override { return ferror(file_) != 0; }

 private:
  FILE* file_;
};

// Writes into a private temporary file beside the target (mkstemp) that
// replaces the target only on commit(); otherwise it is removed.
class TargetSink : public _HlvByteSink {
 public:
  explicit TargetSink(const char* target) : target_(target) {
    std::string pattern = target_ + ".part-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) return;
    file_ = fdopen(fd, "w+b");
    if (!file_) {
      // temporary_ is not set yet, so the destructor would not remove this file.
      close(fd);
      unlink(pattern.c_str());
      return;
    }
    temporary_ = pattern;
  }
  ~TargetSink() override {
    if (file_) fclose(file_);
    if (!temporary_.empty()) unlink(temporary_.c_str());
  }
  bool open() const { return file_ != nullptr; }

  bool write(const uint8_t* bytes, size_t size) override { return fwrite(bytes, 1, size, file_) == size; }
  uint64_t position() const override { return static_cast<uint64_t>(ftello(file_)); }
  bool overwrite(uint64_t at, const uint8_t* bytes, size_t size) override {
    // The position goes back to the end afterwards; otherwise the next record would be written
    // over this one's data.
    off_t end = ftello(file_);
    return fseeko(file_, static_cast<off_t>(at), SEEK_SET) == 0 && write(bytes, size) &&
           fseeko(file_, end, SEEK_SET) == 0;
  }

  bool commit() {
    bool ok = fflush(file_) == 0 && !ferror(file_);
    // fclose stands first in the condition so that it runs even after a failed flush. It can
    // report a late write error, which must be known before the rename replaces the target.
    ok = fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (!ok || rename(temporary_.c_str(), target_.c_str()) != 0) return false;
    temporary_.clear();
    return true;
  }

 private:
  std::string target_;
  std::string temporary_;
  FILE* file_ = nullptr;
};

using StreamStep = const char* (*)(_HlvByteSource&, _HlvByteSink&, const char*);

int transform(const char* what, StreamStep step, const char* sourcePath, const char* targetPath,
              const char* passphrase) {
  if (!sourcePath || !targetPath || !*targetPath || !passphrase) return 0;
  // The source is opened first, so a missing one leaves no temporary file. Source and target may
  // be the same path: the open stream reads the old file while the new one is built.
  FileSource source(sourcePath);
  if (!source.open()) {
    hlvLogError("%s: cannot open '%s': %s\n", what, sourcePath, strerror(errno));
    return 0;
  }
  TargetSink target(targetPath);
  if (!target.open()) {
    hlvLogError("%s: cannot create a file beside '%s': %s\n", what, targetPath, strerror(errno));
    return 0;
  }
  if (const char* reason = step(source, target, passphrase)) {
    hlvLogError("%s: '%s': %s\n", what, sourcePath, reason);
    return 0;
  }
  if (!target.commit()) {
    hlvLogError("%s: cannot write '%s': %s\n", what, targetPath, strerror(errno));
    return 0;
  }
  return 1;
}

}  // namespace

int hlvEncryptFile(const char* sourcePath, const char* targetPath, const char* passphrase) {
  return transform("encrypt", _hlvEncryptStream, sourcePath, targetPath, passphrase);
}

int hlvDecryptFile(const char* sourcePath, const char* targetPath, const char* passphrase) {
  return transform("decrypt", _hlvDecryptStream, sourcePath, targetPath, passphrase);
}

const char* hlvCryptoBuiltinPassphrase() { return hlvSettingText(HLV_SETTING_CRYPTO_BUILTIN_PASSPHRASE); }
