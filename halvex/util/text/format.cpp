#include "halvex/util/text/format.h"

#include <cstdio>
#include <iterator>

namespace {

std::string printed(const char* format, double value, const char* unit) {
  char text[64];
  std::snprintf(text, sizeof text, format, value, unit);
  return text;
}

// Scales value down by `step` until it is below one step or the units run out.
template <size_t N>
std::string scaled(double value, double step, const char* const (&units)[N], const char* format) {
  size_t unit = 0;
  while (value >= step && unit + 1 < N) {
    value /= step;
    ++unit;
  }
  return printed(format, value, units[unit]);
}

}  // namespace

std::string hlvByteRateText(uint64_t bytes, double seconds) {
  if (!(seconds > 0)) return "-";
  static const char* const units[] = {" bytes/s", " KB/s", " MB/s", " GB/s", " TB/s"};
  return scaled(static_cast<double>(bytes) / seconds, 1024.0, units, "%.2f%s");
}

std::string hlvBitRateText(double bitsPerSecond) {
  if (bitsPerSecond < 0) bitsPerSecond = 0;
  static const char* const units[] = {"bits/sec", "kbits/sec", "mbits/sec", "gbits/sec", "tbits/sec"};
  return scaled(bitsPerSecond, 1000.0, units, "%.2f %s");
}

std::string hlvTransferRateText(uint64_t bytes, double seconds) {
  if (!(seconds > 0)) return "-";
  return hlvBitRateText(static_cast<double>(bytes) * 8.0 / seconds);
}

std::string hlvSizeText(uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " Bytes";
  static const char* const units[] = {"Bytes", "KBytes", "MBytes", "GBytes", "TBytes"};
  return scaled(static_cast<double>(bytes), 1024.0, units, "%.2f %s");
}

std::string hlvSizeTextShort(uint64_t bytes) {
  if (bytes == 0) return "";
  if (bytes < 1024) return std::to_string(bytes);
  static const char* const units[] = {"", "KB", "MB", "GB", "TB"};
  return scaled(static_cast<double>(bytes), 1024.0, units, "%.1f%s");
}

std::string hlvNumberWithCommas(uint64_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  size_t lead = digits.size() % 3;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (i + 3 - lead) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string hlvSizeFullText(uint64_t bytes) {
  return hlvNumberWithCommas(bytes) + " (" + hlvSizeText(bytes) + ")";
}

std::string hlvEtaText(double elapsedSeconds, uint64_t done, uint64_t total) {
  if (done >= total) return "Complete";
  if (!(elapsedSeconds > 0) || done == 0) return "-";
  double remaining = elapsedSeconds * static_cast<double>(total - done) / static_cast<double>(done);
  if (remaining < 60) return printed("%.0f%s", remaining, " sec");
  if (remaining < 3600) return printed("%.1f%s", remaining / 60, " min");
  return printed("%.1f%s", remaining / 3600, " hr");
}

double hlvPercent(double a, double b) { return b == 0 ? 0.0 : a / b * 100.0; }

std::string hlvPercentText(double part, double whole, bool withSign) {
  return printed("%.2f%s", hlvPercent(part, whole), withSign ? "%" : "");
}
