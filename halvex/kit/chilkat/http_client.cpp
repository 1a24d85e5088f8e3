#include "halvex/kit/chilkat/http_client.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <strings.h>

#include <mutex>

#include "halvex/core/log.h"
#include "halvex/core/settings.h"

namespace {

void initOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Adds the extra CA file to the store libcurl loaded from the system.
CURLcode addCaFile(CURL*, void* sslContext, void* caFile) {
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
  if (!store || X509_STORE_load_file(store, static_cast<const char*>(caFile)) != 1) {
    hlvLogError("http: cannot load the CA file '%s'\n", static_cast<const char*>(caFile));
    return CURLE_SSL_CACERT_BADFILE;
  }
  return CURLE_OK;
}

struct TextSink {
  std::string* body;
  size_t maxBytes;
};

size_t appendText(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<TextSink*>(user);
  size_t bytes = size * count;
  if (sink->body->size() + bytes > sink->maxBytes) return 0;  // aborts the transfer
  sink->body->append(data, bytes);
  return bytes;
}

}  // namespace

_HlvCurl _hlvHttpOpen(const char* address, char (&errorText)[CURL_ERROR_SIZE]) {
  if (!address || strncasecmp(address, "https://", 8) != 0) {
    hlvLogError("http: refusing '%s': only https addresses are fetched\n", address ? address : "(null)");
    return nullptr;
  }
  initOnce();
  _HlvCurl handle(curl_easy_init());
  if (!handle) {
    hlvLogError("http: cannot start a request for '%s'\n", address);
    return nullptr;
  }
  CURL* h = handle.get();
  errorText[0] = '\0';
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(h, CURLOPT_URL, address);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(hlvSettingInt(HLV_SETTING_KIT_HTTP_CONNECT_TIMEOUT_MS)));
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(hlvSettingInt(HLV_SETTING_KIT_HTTP_STALL_SECONDS)));
  const char* caFile = hlvSettingText(HLV_SETTING_TLS_CA_FILE);
  if (*caFile) {
    // A cached store would carry this file over to later requests.
    curl_easy_setopt(h, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, addCaFile);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, const_cast<char*>(caFile));
  }
  return handle;
}

bool _hlvHttpGetText(const char* address, long timeoutMs, size_t maxBytes, std::string* body) {
  char errorText[CURL_ERROR_SIZE];
  _HlvCurl handle = _hlvHttpOpen(address, errorText);
  if (!handle) return false;
  body->clear();
  TextSink sink{body, maxBytes};
  curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, appendText);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &sink);
  CURLcode rc = curl_easy_perform(handle.get());
  if (rc != CURLE_OK) {
    hlvLogError("http: GET '%s' failed: %s\n", address, *errorText ? errorText : curl_easy_strerror(rc));
    return false;
  }
  return true;
}
