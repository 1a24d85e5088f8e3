/*
 * Hands out a JSON report on the network path to a host, reading it from disk when it can and
 * measuring only otherwise. hlvTraceRoute looks for the stored file first; failing that, newReport
 * turns the trace result into JSON, addLocation adds what the location lookup gives, and the whole
 * is written out for the next call. Figures that could not be measured first become null, and the
 * top-level ones are then replaced by defaults.
 */
#include "cloudapi/core/trace_route_report.h"

#include <cmath>
#include <string>

#include "cloudapi/core/cloud_api.h"
#include "halvex/core/computer_name.h"
#include "halvex/core/log.h"
#include "halvex/core/store.h"
#include "halvex/files/files.h"
#include "halvex/kit/chilkat/geo.h"
#include "halvex/platform/network/trace_route.h"

namespace {

// Copied from the location answer under the same names, so a key added here must not clash with
// one that newReport sets.
constexpr const char* kLocationKeys[] = {"city", "country", "country_code", "region"};

std::string reportPath(const std::string& configFolder) {
  return configFolder + "/hlvTraceRoute_" + hlvSystemGetComputerName() + ".json";
}

// A NaN time becomes null, since JSON has no NaN. Unlike the top-level figures, those of a hop get
// no default and stay null.
hlvJson hopObject(const HLV_TRACE_HOP& hop) {
  hlvJson rtts = hlvJson::array();
  for (double rtt : hop.rttsMs) rtts.push_back(hlvJsonNumberOrNull(rtt));
  return {{"hop_no", hop.hopNumber},
          {"ip", hop.address},
          {"min_rtt_ms", hlvJsonNumberOrNull(hop.minMs)},
          {"avg_rtt_ms", hlvJsonNumberOrNull(hop.avgMs)},
          {"jitter_ms", hlvJsonNumberOrNull(hop.jitterMs)},
          {"timeouts", hop.lost},
          {"rtts_ms", rtts}};
}

hlvJson newReport(const char* host) {
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, HLV_LOG_INFO, "hlvTraceRoute: running for host %s ...\n", host);
  HLV_TRACE_ROUTE route = hlvTraceRouteAnalyze(host);
  hlvJson hops = hlvJson::array();
  // Entries with hop number 0 are left out, while total_hops comes from the route unchanged.
  for (const HLV_TRACE_HOP& hop : route.hops)
    if (hop.hopNumber != 0) hops.push_back(hopObject(hop));
  hlvJson report = {{"hops", hops},
                    {"trace_host", host},
                    {"target", route.target},
                    {"efficiency_score", hlvJsonNumberOrNull(route.efficiencyScore)},
                    {"diagnosis", route.diagnosis},
                    {"total_hops", route.totalHops},
                    {"final_rtt_ms", hlvJsonNumberOrNull(route.finalRttMs)},
                    {"path_jitter_ms", hlvJsonNumberOrNull(route.pathJitterMs)},
                    {"total_timeouts", route.totalLost}};
  // hlvJsonSetDefault would keep an empty string; as null, the target is replaced by the host
  // below.
  if (route.target.empty()) report["target"] = nullptr;
  hlvJsonSetDefault(report, "trace_host", host);
  hlvJsonSetDefault(report, "target", host);
  // A NaN score is null by now and becomes 0.0 here.
  hlvJsonSetDefault(report, "efficiency_score", 0.0);
  hlvJsonSetDefault(report, "diagnosis", "");
  hlvJsonSetDefault(report, "total_hops", 0);
  hlvJsonSetDefault(report, "final_rtt_ms", 0.0);
  hlvJsonSetDefault(report, "path_jitter_ms", 0.0);
  hlvJsonSetDefault(report, "total_timeouts", 0);
  hlvJsonSetDefault(report, "hops", hlvJson::array());
  return report;
}

// Without a usable answer the report simply has no location; a value that is not a string is
// skipped without losing the others.
void addLocation(hlvJson& report) {
  CStore store;
  const char* answer = hlvChilkatGeoLocate(&store);
  if (!answer) return;
  hlvJson location = hlvJsonParse(answer);
  if (!location.is_object()) return;
  for (const char* key : kLocationKeys) {
    auto found = location.find(key);
    if (found != location.end() && found->is_string()) report[key] = *found;
  }
}

}  // namespace

void hlvJsonSetDefault(hlvJson& object, const char* key, const hlvJson& value) {
  if (!key || !object.is_object()) return;
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) object[key] = value;
}

hlvJson hlvJsonNumberOrNull(double value) { return std::isnan(value) ? hlvJson(nullptr) : hlvJson(value); }

int hlvTraceRoute(const char* host, hlvJson& report) {
  std::string config = zqvCloudConfigPath();
  if (!host || !*host || config.empty()) return 0;
  std::string path = reportPath(config);
  if (hlvFileAccess(path.c_str(), 0) == 0) {
    std::string text = hlvReadFileText(path.c_str());
    if (hlvJsonNestingAllowed(text)) {
      // Exceptions are off, so malformed text comes back as a discarded value and control falls
      // through to a new trace.
      hlvJson stored = hlvJson::parse(text, nullptr, false);
      if (!stored.is_discarded()) {
        report = stored;
        return 1;
      }
    }
  }
  report = newReport(host);
  addLocation(report);
  if (!hlvFileWriteText(path.c_str(), hlvJsonDump(report, 2).c_str())) {
    zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, HLV_LOG_ERROR, "hlvTraceRoute: failed to write results to %s\n",
                     path.c_str());
    return 0;
  }
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, HLV_LOG_INFO, "hlvTraceRoute: saved results to %s\n", path.c_str());
  return 1;
}
