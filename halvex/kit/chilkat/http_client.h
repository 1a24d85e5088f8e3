// Inside the kit: libcurl handles set up the one way every request here
// needs (HTTPS only, verified against the system store and the CA file of the
// settings, time-outs from the settings).
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

struct _HlvCurlFree {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using _HlvCurl = std::unique_ptr<CURL, _HlvCurlFree>;

// A handle for the address, or null (logged) when the address is not an
// "https" address or libcurl cannot start. errorText must outlive the handle.
_HlvCurl _hlvHttpOpen(const char* address, char (&errorText)[CURL_ERROR_SIZE]);

// GET of a small text body (at most maxBytes) with an overall time-out;
// false (logged) on any failure or an error status.
bool _hlvHttpGetText(const char* address, long timeoutMs, size_t maxBytes, std::string* body);
