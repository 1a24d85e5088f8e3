// Trace route: run the tool, parse its hops, score the path.
#include "halvex/platform/network/trace_route.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/platform/process/spawn.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// What counts against a path. A penalty grows with the figure from the
// threshold on (per unit) and never exceeds its cap; the finding text names
// the figure.
struct _Criterion {
  const char* finding;
  double threshold;
  double perUnit;
  double cap;
};
constexpr _Criterion kLoss = {"%.0f%% of the probes lost", 5.0, 0.8, 40.0};         // percent
constexpr _Criterion kLatency = {"high latency (%.1f ms)", 150.0, 0.05, 15.0};      // ms
constexpr _Criterion kJitter = {"high jitter (%.1f ms)", 10.0, 0.5, 15.0};          // ms
constexpr _Criterion kLength = {"long path (%.0f hops)", 15.0, 1.0, 10.0};          // hops
constexpr _Criterion kInflation = {"round trips inflated x%.1f at the destination", 1.5, 10.0, 10.0};
constexpr double kUnreachedPenalty = 30.0;

struct _Quality {
  double minimumScore;
  const char* word;
};
constexpr _Quality kQualities[] = {{90, "Excellent"}, {75, "Good"}, {50, "Fair"}, {0, "Poor"}};

std::vector<std::string_view> _tokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && isspace(static_cast<unsigned char>(line[pos]))) ++pos;
    size_t end = pos;
    while (end < line.size() && !isspace(static_cast<unsigned char>(line[end]))) ++end;
    if (end > pos) tokens.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  return tokens;
}

bool _allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A probe time: a finite, non-negative decimal number and nothing else.
bool _parseTime(std::string_view text, double* value) {
  if (text.empty() || text.size() > 31) return false;
  char buffer[32];
  memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = 0;
  if (!(isdigit(static_cast<unsigned char>(buffer[0])) || buffer[0] == '.')) return false;
  char* end = nullptr;
  double parsed = strtod(buffer, &end);
  if (*end || !std::isfinite(parsed) || parsed < 0) return false;
  *value = parsed;
  return true;
}

void _summarizeHop(HLV_TRACE_HOP* hop) {
  std::vector<double> answered;
  for (double rtt : hop->rttsMs)
    if (std::isnan(rtt)) ++hop->lost;
    else answered.push_back(rtt);
  hop->minMs = hop->avgMs = hop->jitterMs = kNaN;
  if (answered.empty()) return;
  hop->minMs = *std::min_element(answered.begin(), answered.end());
  double sum = 0;
  for (double rtt : answered) sum += rtt;
  hop->avgMs = sum / double(answered.size());
  if (answered.size() < 2) return;
  double differences = 0;
  for (size_t i = 1; i < answered.size(); ++i) differences += std::fabs(answered[i] - answered[i - 1]);
  hop->jitterMs = differences / double(answered.size() - 1);
}

bool _parseHopLine(std::string_view line, HLV_TRACE_HOP* hop) {
  std::vector<std::string_view> tokens = _tokens(line);
  if (tokens.empty() || !_allDigits(tokens[0]) || tokens[0].size() > 4) return false;
  hop->hopNumber = atoi(std::string(tokens[0]).c_str());
  if (hop->hopNumber <= 0) return false;
  for (size_t i = 1; i < tokens.size(); ++i) {
    std::string_view token = tokens[i];
    double rtt = 0;
    if (token == "*") {
      hop->rttsMs.push_back(kNaN);
    } else if (token.front() == '!') {
      // an ICMP note on the probe before (!H, !N, !X, !<code>)
    } else if (i + 1 < tokens.size() && tokens[i + 1] == "ms") {
      hop->rttsMs.push_back(_parseTime(token, &rtt) ? rtt : kNaN);
      ++i;
    } else if (token.size() > 2 && token.substr(token.size() - 2) == "ms" &&
               _parseTime(token.substr(0, token.size() - 2), &rtt)) {
      hop->rttsMs.push_back(rtt);
    } else if (_parseTime(token, &rtt)) {
      hop->rttsMs.push_back(rtt);
    } else if (hop->address.empty()) {
      if (token.size() > 2 && token.front() == '(' && token.back() == ')') token = token.substr(1, token.size() - 2);
      hop->address = std::string(token);
    }
  }
  if (hop->address.empty()) hop->address.assign(1, '*');
  _summarizeHop(hop);
  return true;
}

double _penalty(const _Criterion& criterion, double figure) {
  if (std::isnan(figure) || figure <= criterion.threshold) return 0;
  return std::min(criterion.cap, (figure - criterion.threshold) * criterion.perUnit);
}

void _addFinding(std::string* findings, const _Criterion& criterion, double figure) {
  if (_penalty(criterion, figure) <= 0) return;
  char text[128];
  snprintf(text, sizeof(text), criterion.finding, figure);
  if (!findings->empty()) *findings += "; ";
  *findings += text;
}

void _score(HLV_TRACE_ROUTE* route) {
  if (route->hops.empty()) {
    route->efficiencyScore = 0;
    route->diagnosis = "No route information: the trace route gave no hops";
    return;
  }
  size_t probes = 0;
  std::vector<double> jitters;
  for (const HLV_TRACE_HOP& hop : route->hops) {
    probes += hop.rttsMs.size();
    route->totalLost += hop.lost;
    if (!std::isnan(hop.jitterMs)) jitters.push_back(hop.jitterMs);
  }
  const HLV_TRACE_HOP& last = route->hops.back();
  route->totalHops = int(route->hops.size());
  route->finalRttMs = last.avgMs;
  double jitterSum = 0;
  for (double jitter : jitters) jitterSum += jitter;
  route->pathJitterMs = jitters.empty() ? kNaN : jitterSum / double(jitters.size());

  double lossPercent = probes ? 100.0 * double(route->totalLost) / double(probes) : 0.0;
  double inflation = last.minMs > 0 ? last.avgMs / last.minMs : kNaN;
  bool unreached = std::isnan(last.avgMs);
  double penalty = _penalty(kLoss, lossPercent) + _penalty(kLatency, route->finalRttMs) +
                   _penalty(kJitter, route->pathJitterMs) + _penalty(kLength, double(route->totalHops)) +
                   _penalty(kInflation, inflation) + (unreached ? kUnreachedPenalty : 0.0);
  route->efficiencyScore = std::clamp(100.0 - penalty, 0.0, 100.0);

  std::string findings = unreached ? "the destination did not answer" : "";
  _addFinding(&findings, kLoss, lossPercent);
  _addFinding(&findings, kLatency, route->finalRttMs);
  _addFinding(&findings, kJitter, route->pathJitterMs);
  _addFinding(&findings, kLength, double(route->totalHops));
  _addFinding(&findings, kInflation, inflation);
  const char* quality = kQualities[std::size(kQualities) - 1].word;
  for (const _Quality& level : kQualities) {
    if (route->efficiencyScore >= level.minimumScore) {
      quality = level.word;
      break;
    }
  }
  char head[96];
  snprintf(head, sizeof(head), "%s path (score %.0f)", quality, route->efficiencyScore);
  route->diagnosis = head;
  if (!findings.empty()) route->diagnosis += ": " + findings;
}

// Only a plain host name or address may reach the tool's command line.
bool _plainHost(const char* host) {
  size_t length = host ? strlen(host) : 0;
  if (length == 0 || length > 253 || host[0] == '-') return false;
  for (const char* c = host; *c; ++c)
    if (!isalnum(static_cast<unsigned char>(*c)) && !strchr(".-:_%", *c)) return false;
  return true;
}

}  // namespace

HLV_TRACE_ROUTE hlvTraceRouteParse(const char* host, std::string_view output) {
  HLV_TRACE_ROUTE route;
  route.target = host ? host : "";
  route.finalRttMs = route.pathJitterMs = kNaN;
  size_t pos = 0;
  while (pos <= output.size()) {
    size_t end = output.find('\n', pos);
    if (end == std::string_view::npos) end = output.size();
    HLV_TRACE_HOP hop;
    if (_parseHopLine(output.substr(pos, end - pos), &hop)) {
      // A repeated or backward hop number is no new hop (a wrapped line).
      if (route.hops.empty() || hop.hopNumber > route.hops.back().hopNumber) route.hops.push_back(std::move(hop));
    }
    pos = end + 1;
  }
  _score(&route);
  return route;
}

HLV_TRACE_ROUTE hlvTraceRouteAnalyze(const char* host) {
  if (!_plainHost(host)) {
    hlvLogError("hlvTraceRouteAnalyze: '%s' is not a host name or address\n", host ? host : "(null)");
    return hlvTraceRouteParse(host, "");
  }
  char wait[32];
  snprintf(wait, sizeof(wait), "%g", double(hlvSettingInt(HLV_SETTING_PLATFORM_TRACEROUTE_WAIT_MS)) / 1000.0);
  std::vector<std::string> argv = {hlvSettingText(HLV_SETTING_PLATFORM_TRACEROUTE_PROGRAM),
                                   "-n",
                                   "-m",
                                   std::to_string(hlvSettingInt(HLV_SETTING_PLATFORM_TRACEROUTE_MAX_HOPS)),
                                   "-q",
                                   std::to_string(hlvSettingInt(HLV_SETTING_PLATFORM_TRACEROUTE_PROBES)),
                                   "-w",
                                   wait,
                                   host};
  _HlvChild child;
  std::string error;
  if (!_hlvSpawn(argv, nullptr, true, &child, &error)) {
    hlvLogError("hlvTraceRouteAnalyze: %s\n", error.c_str());
    return hlvTraceRouteParse(host, "");
  }
  std::string output;
  _hlvPumpOutput(&child, [&](std::string_view chunk) { output.append(chunk); }, [] {});
  return hlvTraceRouteParse(host, output);
}
