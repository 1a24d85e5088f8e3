// Inside the encryption helpers: the encrypted format (see crypto.h) over any
// byte source and sink, so that files and buffers share one implementation.
#pragma once

#include <cstddef>
#include <cstdint>

class _HlvByteSource {
 public:
  virtual ~_HlvByteSource() = default;
  // Up to size bytes; fewer only at the end or on an error.
  virtual size_t read(uint8_t* bytes, size_t size) = 0;
  virtual bool failed() const = 0;
};

class _HlvByteSink {
 public:
  virtual ~_HlvByteSink() = default;
  virtual bool write(const uint8_t* bytes, size_t size) = 0;
  virtual uint64_t position() const = 0;
  // Replaces bytes written earlier (a record's length, known at its end).
  virtual bool overwrite(uint64_t at, const uint8_t* bytes, size_t size) = 0;
};

// Both return null on success, else the reason of the failure for the
// caller to log with its own context.
const char* _hlvEncryptStream(_HlvByteSource& source, _HlvByteSink& sink, const char* passphrase);
const char* _hlvDecryptStream(_HlvByteSource& source, _HlvByteSink& sink, const char* passphrase);
