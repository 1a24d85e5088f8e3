/*
 * Downloads an address to a file in two requests: a HEAD that learns the announced length and
 * catches error answers early, then the transfer itself. The caller's bound is checked against the
 * announcement first and again by writeToFile on the bytes that arrive, since a server may
 * announce nothing or something else. ProgressReporter turns libcurl's callbacks into the caller's
 * progress. The output is committed only after a successful transfer, and 100 percent is reported
 * only after that.
 */
#include "halvex/kit/chilkat/http.h"

#include <algorithm>
#include <cstdio>

#include "halvex/core/log.h"
#include "halvex/kit/chilkat/http_client.h"
#include "halvex/kit/chilkat/output_file.h"

namespace {

// Keeps what the caller sees monotonic: libcurl calls back often and may
// learn the total only part-way.
class ProgressReporter {
 public:
  ProgressReporter(const char* address, HLV_HTTP_PROGRESS callback, void* user, int64_t announced)
      : address_(address), callback_(callback), user_(user), total_(announced > 0 ? announced : 0) {}

  void update(curl_off_t total, curl_off_t done) {
    if (total > 0 && static_cast<uint64_t>(total) > total_) total_ = static_cast<uint64_t>(total);
    uint64_t bytes = std::max<uint64_t>(done > 0 ? static_cast<uint64_t>(done) : 0, done_);
    // Held at 99 because 100 is left to finish(). With a total of 200, 50 bytes give 25 and all
    // 200 give 99.
    unsigned percent = total_ > 0 ? static_cast<unsigned>(std::min<uint64_t>(99, bytes * 100 / total_)) : 0;
    percent = std::max(percent, percent_);
    // Drops repeats, except that the first call goes through even with nothing received yet.
    if (bytes == done_ && percent == percent_ && reported_) return;
    report(percent, bytes);
  }

  void finish() { report(100, done_); }

 private:
  void report(unsigned percent, uint64_t bytes) {
    done_ = bytes;
    percent_ = percent;
    reported_ = true;
    // Keeps the reported total from falling below the bytes received when the server gave no
    // length or too small a one.
    if (total_ < done_) total_ = done_;
    if (callback_) callback_(address_, percent, done_, total_, user_);
  }

  const char* address_;
  HLV_HTTP_PROGRESS callback_;
  void* user_;
  uint64_t total_;
  uint64_t done_ = 0;
  unsigned percent_ = 0;
  bool reported_ = false;
};

int onProgress(void* user, curl_off_t downTotal, curl_off_t downNow, curl_off_t, curl_off_t) {
  static_cast<ProgressReporter*>(user)->update(downTotal, downNow);
  // Any other value would make libcurl abort the transfer.
  return 0;
}

// The open file and what it may still take; a body past the bound ends the
// transfer (a short write is an error to libcurl).
struct BoundedFile {
  FILE* file;
  uint64_t room;
};

size_t writeToFile(char* data, size_t size, size_t count, void* user) {
  auto* target = static_cast<BoundedFile*>(user);
  uint64_t bytes = static_cast<uint64_t>(size) * count;
  // A block that does not fit is refused whole, so room keeps its value for the caller to inspect.
  if (bytes > target->room) return 0;
  target->room -= bytes;
  return fwrite(data, size, count, target->file) * size;
}

// HEAD of the address: the announced length (-1 when none) in *length, and
// false when the server answers with an error (servers that do not offer
// HEAD at all pass).
bool askLength(const char* address, int64_t* length) {
  *length = -1;
  char errorText[CURL_ERROR_SIZE];
  _HlvCurl handle = _hlvHttpOpen(address, errorText);
  if (!handle) return false;
  curl_easy_setopt(handle.get(), CURLOPT_NOBODY, 1L);
  // With this option on, a 405 could fail the request itself before the status tests below let it
  // pass.
  curl_easy_setopt(handle.get(), CURLOPT_FAILONERROR, 0L);
  CURLcode rc = curl_easy_perform(handle.get());
  if (rc != CURLE_OK) {
    hlvLogError("http: HEAD '%s' failed: %s\n", address, *errorText ? errorText : curl_easy_strerror(rc));
    return false;
  }
  long status = 0;
  curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status == 405 || status == 501) return true;
  if (status >= 400) {
    hlvLogError("http: '%s' answered %ld\n", address, status);
    return false;
  }
  curl_off_t announced = -1;
  if (curl_easy_getinfo(handle.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK)
    *length = announced;
  return true;
}

}  // namespace

int64_t hlvChilkatHttpContentLength(const char* address) {
  int64_t length = -1;
  // The result can be ignored: askLength sets the length to -1 first and changes it only on
  // success.
  askLength(address, &length);
  return length;
}

int hlvChilkatHttpDownload(const char* address, const char* destinationPath, HLV_HTTP_PROGRESS progress,
                           void* user) {
  return hlvChilkatHttpDownloadLimited(address, destinationPath, UINT64_MAX, progress, user);
}

int hlvChilkatHttpDownloadLimited(const char* address, const char* destinationPath, uint64_t maxBytes,
                                  HLV_HTTP_PROGRESS progress, void* user) {
  if (!address || !destinationPath || !*destinationPath) return 0;
  int64_t announced = -1;
  if (!askLength(address, &announced)) return 0;
  // Unknown and zero lengths pass here and are left to the bound on the written bytes.
  if (announced > 0 && static_cast<uint64_t>(announced) > maxBytes) {
    hlvLogError("http: '%s' announces %lld bytes, more than the %llu allowed: not fetched\n", address,
                static_cast<long long>(announced), static_cast<unsigned long long>(maxBytes));
    return 0;
  }
  char errorText[CURL_ERROR_SIZE];
  _HlvCurl handle = _hlvHttpOpen(address, errorText);
  if (!handle) return 0;
  _HlvOutputFile output(destinationPath);
  if (!output.file()) return 0;
  ProgressReporter reporter(address, progress, user, announced);
  CURL* h = handle.get();
  // libcurl keeps only pointers to target and reporter, so both must outlive the transfer.
  BoundedFile target{output.file(), maxBytes};
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeToFile);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &target);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &reporter);
  CURLcode rc = curl_easy_perform(h);
  if (rc != CURLE_OK) {
    // A full disk also ends in CURLE_WRITE_ERROR. libcurl passes at most CURL_MAX_WRITE_SIZE bytes
    // at a time, so a refused block implies less room than that; with more room left, the cause
    // was another.
    if (rc == CURLE_WRITE_ERROR && target.room < CURL_MAX_WRITE_SIZE)
      hlvLogError("http: '%s' sent more than the %llu bytes allowed: refused\n", address,
                  static_cast<unsigned long long>(maxBytes));
    else
      hlvLogError("http: download of '%s' failed: %s\n", address, *errorText ? errorText : curl_easy_strerror(rc));
    return 0;
  }
  if (!output.commit()) return 0;
  reporter.finish();
  return 1;
}
