// Trace-route analysis: how good the network path to a host is.
//
// The trace runs Debian's traceroute ("traceroute -n -m <hops> -q <probes>
// -w <seconds> <host>", program from the "platform.traceroute_program"
// setting) and the parser turns its text into per-hop probe times and path
// figures. Undetermined times are not-a-number (std::isnan).
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct HLV_TRACE_HOP {
  int hopNumber = 0;      // from 1
  std::string address;    // the first address that answered; "*" when none did
  std::vector<double> rttsMs;  // one per probe; not-a-number for a lost probe
  double minMs;           // over the answered probes
  double avgMs;
  double jitterMs;        // mean difference of consecutive answered probes
  unsigned lost = 0;      // probes without an answer
};

struct HLV_TRACE_ROUTE {
  std::string target;
  std::vector<HLV_TRACE_HOP> hops;
  int totalHops = 0;
  double finalRttMs;      // average of the last hop
  double pathJitterMs;    // mean of the hops' jitter
  unsigned totalLost = 0;
  double efficiencyScore = 0.0;  // 0 (unusable) to 100 (ideal)
  std::string diagnosis;
};

// Traces the route to the host (at most 30 hops, 3 probes per hop, 800 ms
// wait, from the settings) and analyses it. No hops, score 0 and a diagnosis
// saying so when the host is not a plain host name or address or the tool
// cannot be started.
HLV_TRACE_ROUTE hlvTraceRouteAnalyze(const char* host);

// The analysis of a captured traceroute output.
HLV_TRACE_ROUTE hlvTraceRouteParse(const char* host, std::string_view output);
