// The trace-route report of this machine: how good the network path to the
// farm is, made once per machine and kept in
// "<configuration folder>/hlvTraceRoute_<computer name>.json" (UTF-8, two
// blanks of indent). While that file exists and parses, every call returns
// it, whatever host it was made for; a file that does not parse is
// replaced by a new report.
//
// A new report traces the route (platform/network/trace_route.h: up to 30
// hops of 3 probes, 800 ms wait) and asks the location service
// (kit/chilkat/geo.h); it may take minutes, so callers run it on worker
// threads. Any thread may call.
#pragma once

#include "halvex/util/json/json.h"

// Fills report with the stored report, or with a new one that is then
// stored. 1 when a stored report was read or a new one stored; 0 for a null
// or empty host, an unset configuration folder, or a new report that could
// not be written (report then holds it, and the next call traces again).
int hlvTraceRoute(const char* host, hlvJson& report);

// Sets the key of the object only when it is missing or null.
void hlvJsonSetDefault(hlvJson& object, const char* key, const hlvJson& value);
// The number, or null when it is not a number.
hlvJson hlvJsonNumberOrNull(double value);
