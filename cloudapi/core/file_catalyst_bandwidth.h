// The FileCatalyst bandwidth test: the body of "CLOUD_FILE_CATALYST_THREAD"
// (zqvCloudStartFileCatalystThread, requests_downloads.h starts it).
//
// It asks the server (message 388, command 1) for the arguments of an
// upload test and a download test, runs the FileCatalyst client with each,
// upload first, and reports the rates it printed (command 2, "-" for a run
// whose output held no rate; a run without any output leaves its slot
// unset). No connection, no answer or an error code in the answer ends the
// test without a report. One test runs at a time in the process: a second
// thread that finds one running sends nothing. Its lines go to the standard
// output.
//
// Ownership: the thread owns the start record (host 0x70027, port 0x10025,
// KXD 0x70028) and frees it.
#pragma once

#include <string>
#include <string_view>

void* zqvCloudFileCatalystThread(void* start);
// Whether a test runs now (any thread).
bool zqvCloudFileCatalystBusy();
// The first rate ("12.5 mbps": the number with its unit, as printed) in
// the output; "" when none.
std::string zqvCloudFileCatalystRate(std::string_view output);
