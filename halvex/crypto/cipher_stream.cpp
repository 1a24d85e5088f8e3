/*
 * Turns plain bytes into a header followed by separately keyed records, and back again. Encryption
 * writes the header, then makes records until one finds the source at its end; decryption checks
 * the header before it derives a key, then takes records until no further frame follows. Both
 * directions lend the record functions two buffers allocated once per stream. A record's length
 * goes in after its data, so the sink must support overwriting as well as appending.
 */
#include "halvex/crypto/cipher_stream.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>


namespace {

constexpr uint32_t kVersion = 1;
constexpr uint32_t kMarker = 0xA5A5A5A5u;
// A multiple of kBlock (50 x 1048576 = 52428800), so full reads land exactly on the end of a
// piece. The longest record, 52428800 + 16 of padding + 32 of salt and IV = 52428848, fits the u32
// length.
constexpr uint64_t kPieceSize = 0x3200000;  // 50 MiB of plain data per record
constexpr size_t kBlock = 1 << 20;
constexpr size_t kDigestHex = 40;
constexpr size_t kSaltSize = 16;
constexpr size_t kIvSize = 16;
constexpr size_t kKeySize = 32;
constexpr size_t kCipherBlock = 16;
constexpr int kKdfRounds = 10000;

struct CipherFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

// Wiped when it goes out of scope.
struct Key {
  uint8_t bytes[kKeySize];
  ~Key() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

void encodeWord(uint32_t value, uint8_t out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t decodeWord(const uint8_t in[4]) {
  return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

bool writeWord(_HlvByteSink& sink, uint32_t value) {
  uint8_t bytes[4];
  encodeWord(value, bytes);
  return sink.write(bytes, 4);
}

// Fills exactly 40 characters without a terminator, so hex is not a C string. The byte 0x3F
// becomes "3F".
void passphraseDigest(const char* passphrase, char hex[kDigestHex]) {
  uint8_t digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const uint8_t*>(passphrase), strlen(passphrase), digest);
  static const char kDigits[] = "0123456789ABCDEF";
  for (size_t i = 0; i < SHA_DIGEST_LENGTH; ++i) {
    hex[2 * i] = kDigits[digest[i] >> 4];
    hex[2 * i + 1] = kDigits[digest[i] & 15];
  }
}

// Runs once per record because of the salt: 120 MiB of plain data makes three records and costs
// three derivations.
bool deriveKey(const char* passphrase, const uint8_t* salt, Key* key) {
  return PKCS5_PBKDF2_HMAC(passphrase, static_cast<int>(strlen(passphrase)), salt, kSaltSize, kKdfRounds,
                           EVP_sha256(), kKeySize, key->bytes) == 1;
}

// Opens a cipher for a record whose salt and IV are given.
Cipher startCipher(const char* passphrase, const uint8_t* salt, const uint8_t* iv, int encrypt) {
  Key key;
  Cipher cipher(EVP_CIPHER_CTX_new());
  if (!cipher || !deriveKey(passphrase, salt, &key) ||
      EVP_CipherInit_ex(cipher.get(), EVP_aes_256_cbc(), nullptr, key.bytes, iv, encrypt) != 1)
    return nullptr;
  return cipher;
}

bool readExact(_HlvByteSource& source, uint8_t* bytes, size_t size) {
  return source.read(bytes, size) == size;
}

// One record from at most a piece of plain data. *more is cleared once the
// source is at its end; false on error.
bool encryptRecord(_HlvByteSource& source, _HlvByteSink& sink, const char* passphrase,
                   std::vector<uint8_t>& plain, std::vector<uint8_t>& sealed, bool* more) {
  size_t want = kBlock;
  size_t got = source.read(plain.data(), want);
  // Reading before writing keeps empty records out. After a source of exactly 50 MiB the first
  // record still reports more; the second call then lands here and writes nothing.
  if (got == 0) {
    *more = false;
    return !source.failed();
  }
  uint8_t head[kSaltSize + kIvSize];
  if (RAND_bytes(head, sizeof head) != 1) return false;
  Cipher cipher = startCipher(passphrase, head, head + kSaltSize, 1);
  if (!cipher) return false;
  // The length field follows the 4-byte marker. It holds 0 until the record is finished, and
  // counts salt, IV and cipher text but neither the marker nor itself.
  uint64_t lengthAt = sink.position() + 4;
  if (!writeWord(sink, kMarker) || !writeWord(sink, 0) || !sink.write(head, sizeof head)) return false;
  uint64_t recordLength = sizeof head;
  uint64_t pieceRead = 0;
  for (;;) {
    pieceRead += got;
    int made = 0;
    if (EVP_CipherUpdate(cipher.get(), sealed.data(), &made, plain.data(), static_cast<int>(got)) != 1 ||
        !sink.write(sealed.data(), static_cast<size_t>(made)))
      return false;
    recordLength += static_cast<uint64_t>(made);
    // A short read means the end or an error, and failed() tells which. A source that ends on a
    // full block inside a piece is noticed one read later, with got at 0.
    bool sourceEnd = got < want;
    if (sourceEnd && source.failed()) return false;
    if (sourceEnd || pieceRead == kPieceSize) {
      *more = !sourceEnd;
      break;
    }
    want = static_cast<size_t>(std::min<uint64_t>(kBlock, kPieceSize - pieceRead));
    got = source.read(plain.data(), want);
  }
  int made = 0;
  // Padding adds 1 to 16 bytes, a whole block when the data is already a multiple of 16. Five
  // plain bytes thus give a length of 32 + 16 = 48.
  if (EVP_CipherFinal_ex(cipher.get(), sealed.data(), &made) != 1 ||
      !sink.write(sealed.data(), static_cast<size_t>(made)))
    return false;
  recordLength += static_cast<uint64_t>(made);
  uint8_t word[4];
  encodeWord(static_cast<uint32_t>(recordLength), word);
  return sink.overwrite(lengthAt, word, 4);
}

// Decrypts one record of the given length; false for a bad or short record.
bool decryptRecord(_HlvByteSource& source, _HlvByteSink& sink, const char* passphrase, uint32_t length,
                   std::vector<uint8_t>& sealed, std::vector<uint8_t>& plain) {
  size_t headSize = kSaltSize + kIvSize;
  // The size test comes first because the subtraction is unsigned and would wrap for a length
  // below 32. The smallest length accepted is 48; 50 fails, as 18 is no multiple of 16.
  if (length < headSize + kCipherBlock || (length - headSize) % kCipherBlock != 0) return false;
  uint8_t head[kSaltSize + kIvSize];
  if (!readExact(source, head, sizeof head)) return false;
  Cipher cipher = startCipher(passphrase, head, head + kSaltSize, 0);
  if (!cipher) return false;
  uint64_t left = length - headSize;
  while (left > 0) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(kBlock, left));
    if (!readExact(source, sealed.data(), want)) return false;
    left -= want;
    int made = 0;
    if (EVP_CipherUpdate(cipher.get(), plain.data(), &made, sealed.data(), static_cast<int>(want)) != 1 ||
        !sink.write(plain.data(), static_cast<size_t>(made)))
      return false;
  }
  int made = 0;
  // Padding is checked here, after earlier blocks have reached the sink, so the sink's content
  // counts only once the whole stream has succeeded.
  return EVP_CipherFinal_ex(cipher.get(), plain.data(), &made) == 1 &&
         sink.write(plain.data(), static_cast<size_t>(made));
}

}  // namespace

const char* _hlvEncryptStream(_HlvByteSource& source, _HlvByteSink& sink, const char* passphrase) {
  if (!passphrase) return "no passphrase";
  char digest[kDigestHex];
  passphraseDigest(passphrase, digest);
  if (!writeWord(sink, kVersion) || !sink.write(reinterpret_cast<const uint8_t*>(digest), kDigestHex))
    return "cannot write the header";
  // An update may return up to a cipher block more than it was given, hence the spare 16 bytes.
  std::vector<uint8_t> plain(kBlock), sealed(kBlock + kCipherBlock);
  for (bool more = true; more;) {
    if (!encryptRecord(source, sink, passphrase, plain, sealed, &more)) {
      OPENSSL_cleanse(plain.data(), plain.size());
      return source.failed() ? "cannot read the source" : "cannot encrypt or write a record";
    }
  }
  OPENSSL_cleanse(plain.data(), plain.size());
  return nullptr;
}

const char* _hlvDecryptStream(_HlvByteSource& source, _HlvByteSink& sink, const char* passphrase) {
  if (!passphrase) return "no passphrase";
  uint8_t header[4 + kDigestHex];
  if (!readExact(source, header, sizeof header) || decodeWord(header) != kVersion)
    return "not encrypted data of version 1";
  char expected[kDigestHex];
  passphraseDigest(passphrase, expected);
  if (CRYPTO_memcmp(expected, header + 4, kDigestHex) != 0) return "the passphrase does not match";
  std::vector<uint8_t> sealed(kBlock), plain(kBlock + kCipherBlock);
  for (;;) {
    uint8_t frame[8];
    size_t got = source.read(frame, sizeof frame);
    // The end is accepted only between records, as 0 bytes without an error; 1 to 7 bytes are a
    // cut frame and fail below. A stream with just the header decrypts to nothing.
    if (got == 0 && !source.failed()) break;
    bool ok = got == sizeof frame && decodeWord(frame) == kMarker &&
              decryptRecord(source, sink, passphrase, decodeWord(frame + 4), sealed, plain);
    if (!ok) {
      OPENSSL_cleanse(plain.data(), plain.size());
      return "a record is damaged or cut short";
    }
  }
  OPENSSL_cleanse(plain.data(), plain.size());
  return nullptr;
}
