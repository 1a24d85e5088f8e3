// Texts of sizes, rates, remaining times and shares, as the transfer reports,
// logs and status panels show them. Each function keeps its own base and
// unit words: reports written by one are compared with reports of the same.
#pragma once

#include <cstdint>
#include <string>

// "1.50 KB/s": bytes per second, factors of 1024, units " bytes/s", " KB/s",
// " MB/s", " GB/s", " TB/s"; "-" when seconds <= 0.
std::string hlvByteRateText(uint64_t bytes, double seconds);
// Bits per second in steps of 1000: "12.34 mbits/sec" (bits/sec, kbits/sec,
// mbits/sec, gbits/sec, tbits/sec).
std::string hlvBitRateText(double bitsPerSecond);
// The bit rate of bytes moved in that many seconds; "-" when seconds <= 0.
std::string hlvTransferRateText(uint64_t bytes, double seconds);

// "512 Bytes", "1.50 KBytes" ... "TBytes" (factors of 1024).
std::string hlvSizeText(uint64_t bytes);
// "512", "1.5KB" ... "TB" (factors of 1024); empty for 0.
std::string hlvSizeTextShort(uint64_t bytes);
// "1,536 (1.50 KBytes)".
std::string hlvSizeFullText(uint64_t bytes);
// "1,234,567".
std::string hlvNumberWithCommas(uint64_t value);

// Remaining time estimated from the rate so far: "40 sec", "2.5 min",
// "1.2 hr"; "Complete" once done reaches total; "-" while no rate is known.
std::string hlvEtaText(double elapsedSeconds, uint64_t done, uint64_t total);

// a / b * 100; 0 when b is 0.
double hlvPercent(double a, double b);
// "12.34" or "12.34%"; whole 0 counts as 0.
std::string hlvPercentText(double part, double whole, bool withSign);
