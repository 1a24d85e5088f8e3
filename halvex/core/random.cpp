#include "halvex/core/random.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rand.h>

#include <climits>
#include <mutex>

#include "halvex/core/log.h"

namespace {
std::mutex g_randomMutex;

// Detached threads (heartbeat, tickle, watchdog) draw random numbers and
// speak TLS until the very end: OpenSSL must not tear its state down in an
// exit handler while they still run. The first initialisation of the
// process decides, so it happens before main.
[[maybe_unused]] const bool g_openSslKeptToTheEnd = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
}  // namespace

int hlvCryptoRandomBytes(void* buffer, size_t length) {
  if (!buffer) return 0;
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::lock_guard<std::mutex> guard(g_randomMutex);
  while (length > 0) {
    int piece = length > INT_MAX ? INT_MAX : static_cast<int>(length);
    if (RAND_bytes(bytes, piece) != 1) {
      const char* reason = ERR_reason_error_string(ERR_get_error());
      hlvLogError("Cryptographic random source failed: %s", reason ? reason : "unknown");
      return 0;
    }
    bytes += piece;
    length -= static_cast<size_t>(piece);
  }
  return 1;
}

uint32_t hlvCryptoRandomUint() {
  uint32_t value = 0;
  if (!hlvCryptoRandomBytes(&value, sizeof value)) return 0;
  return value;
}
