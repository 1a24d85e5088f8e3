/*
 * Runs the stream encryption over memory and carries the result as Base64 text. Both entry points
 * wrap their input in a source that only borrows it, collect the output in a growing sink, and put
 * the finished result into a buffer the caller owns. A failure of the stream is logged here, and
 * the caller gets null without partial data.
 */
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "halvex/core/alloc.h"
#include "halvex/core/log.h"
#include "halvex/crypto/cipher_stream.h"
#include "halvex/crypto/crypto.h"

namespace {

class MemorySource : public _HlvByteSource {
 public:
  MemorySource(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
  size_t read(uint8_t* out, size_t size) override {
    // offset_ never passes size_, so the subtraction cannot wrap; once the bytes are used up it
    // gives 0, which the stream functions take as the end.
    size_t take = std::min(size, size_ - offset_);
    if (take) memcpy(out, bytes_ + offset_, take);
    offset_ += take;
    return take;
  }
  bool failed() const override { return false; }

 private:
  const uint8_t* bytes_;
  size_t size_;
  size_t offset_ = 0;
};

class MemorySink : public _HlvByteSink {
 public:
  ~MemorySink() override { OPENSSL_cleanse(bytes.data(), bytes.size()); }
  bool write(const uint8_t* data, size_t size) override {
    bytes.insert(bytes.end(), data, data + size);
    return true;
  }
  uint64_t position() const override { return bytes.size(); }
  bool overwrite(uint64_t at, const uint8_t* data, size_t size) override {
    // Replaces existing bytes without growing the buffer, so position() stays at the end for the
    // next append.
    if (at + size > bytes.size()) return false;
    memcpy(bytes.data() + at, data, size);
    return true;
  }
  std::vector<uint8_t> bytes;
};

std::string_view trimmed(const char* text) {
  std::string_view view(text);
  while (!view.empty() && isspace(static_cast<unsigned char>(view.front()))) view.remove_prefix(1);
  while (!view.empty() && isspace(static_cast<unsigned char>(view.back()))) view.remove_suffix(1);
  return view;
}

// Standard Base64 without line breaks; false for anything else.
bool decodeBase64(std::string_view text, std::vector<uint8_t>* out) {
  if (text.empty() || text.size() % 4 != 0 || text.size() > INT32_MAX) return false;
  out->resize(text.size() / 4 * 3);
  int made = EVP_DecodeBlock(out->data(), reinterpret_cast<const uint8_t*>(text.data()),
                             static_cast<int>(text.size()));
  if (made < 0) return false;
  // EVP_DecodeBlock counts three bytes for each group of four characters, padding included. "QQ=="
  // gives made 3 and padding 2, leaving the one real byte.
  size_t padding = (text.back() == '=') + (text.size() > 1 && text[text.size() - 2] == '=');
  out->resize(static_cast<size_t>(made) - padding);
  return true;
}

}  // namespace

char* hlvEncryptBase64(const char* passphrase, const void* bytes, size_t length) {
  // Null bytes are accepted with length 0; the result is then just the 44-byte header, 60
  // characters of Base64.
  if (!passphrase || (!bytes && length > 0)) return nullptr;
  static const uint8_t kNothing = 0;
  MemorySource source(bytes ? static_cast<const uint8_t*>(bytes) : &kNothing, length);
  MemorySink sealed;
  if (const char* reason = _hlvEncryptStream(source, sealed, passphrase)) {
    hlvLogError("encrypt: %s\n", reason);
    return nullptr;
  }
  // Keeps the text length within an int: at most 1610612733 bytes, which make 2147483644
  // characters.
  if (sealed.bytes.size() > INT32_MAX / 4 * 3) return nullptr;
  size_t textSize = (sealed.bytes.size() + 2) / 3 * 4;
  auto* text = static_cast<char*>(hlvMalloc(textSize + 1));
  if (!text) return nullptr;
  EVP_EncodeBlock(reinterpret_cast<uint8_t*>(text), sealed.bytes.data(), static_cast<int>(sealed.bytes.size()));
  text[textSize] = '\0';
  return text;
}

char* hlvDecryptBase64(const char* passphrase, const char* text, size_t* length) {
  if (length) *length = 0;
  if (!passphrase || !text) return nullptr;
  std::vector<uint8_t> sealed;
  if (!decodeBase64(trimmed(text), &sealed)) {
    hlvLogError("decrypt: the text is not Base64\n");
    return nullptr;
  }
  MemorySource source(sealed.data(), sealed.size());
  MemorySink plain;
  if (const char* reason = _hlvDecryptStream(source, plain, passphrase)) {
    hlvLogError("decrypt: %s\n", reason);
    return nullptr;
  }
  auto* out = static_cast<char*>(hlvMalloc(plain.bytes.size() + 1));
  if (!out) return nullptr;
  // An empty vector may have a null data(), which memcpy must not get even for 0 bytes. Empty
  // plain data still returns a buffer, so null means failure alone.
  if (!plain.bytes.empty()) memcpy(out, plain.bytes.data(), plain.bytes.size());
  out[plain.bytes.size()] = '\0';
  if (length) *length = plain.bytes.size();
  return out;
}
