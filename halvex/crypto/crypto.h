// Encryption with a passphrase: whole files, and buffers carried as Base64.
//
// Encrypted format (files and buffers alike; words are little-endian):
//   u32 version 1
//   40 upper-case hexadecimal characters: the SHA-1 of the passphrase bytes
//   one record per 50 MiB (0x3200000 bytes) of plain data, in order:
//     u32 0xA5A5A5A5, u32 n, then n bytes: salt[16] iv[16] cipher text
// The cipher text is AES-256-CBC with PKCS#7 padding; the key of a record is
// PBKDF2-HMAC-SHA256 of the passphrase with the record's random salt (10000
// rounds), and every record has its own random IV. Empty plain data gives no
// record at all.
//
// Decryption refuses a wrong passphrase (digest compared in constant time),
// another version, a damaged marker, a record whose length or padding is
// wrong, and a record or header cut short.
#pragma once

#include <cstddef>

// Encrypts the source file into the target. The target appears only when it
// is complete: on failure there is none, and an existing target is left as
// it was. Non-zero on success.
int hlvEncryptFile(const char* sourcePath, const char* targetPath, const char* passphrase);

// Decrypts the source file into the target, with the same promise about the
// target. 0 when the source is missing, the passphrase does not match or a
// record is bad.
int hlvDecryptFile(const char* sourcePath, const char* targetPath, const char* passphrase);

// The bytes encrypted in the format above, as one line of standard Base64 in
// a new buffer released with hlvFree; null on failure.
char* hlvEncryptBase64(const char* passphrase, const void* bytes, size_t length);

// Reverses hlvEncryptBase64: the plain bytes in a new buffer (released with
// hlvFree, with a zero byte after the last one) and their count in *length;
// null when the text is not Base64 or does not decrypt, also for a wrong
// passphrase. White space around the text is ignored.
char* hlvDecryptBase64(const char* passphrase, const char* text, size_t* length);

// The built-in passphrase of stored logins and FTP profile passwords: the
// setting crypto.builtin_passphrase.
const char* hlvCryptoBuiltinPassphrase();
