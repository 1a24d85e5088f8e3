// Run a command and capture what it writes, with progress callbacks.
#include <cstring>

#include "halvex/core/alloc.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/platform/process/process.h"
#include "halvex/platform/process/spawn.h"

namespace {

std::string _joinArguments(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& argument : argv) {
    if (!line.empty()) line += ' ';
    line += argument;
  }
  return line;
}

void _handOver(const std::string& text, char** output, size_t* outputLength) {
  if (outputLength) *outputLength = text.size();
  if (!output) return;
  *output = static_cast<char*>(hlvMemdup(text.c_str(), text.size() + 1));
  if (!*output && outputLength) *outputLength = 0;
}

int _runCapture(const std::vector<std::string>& argv, const std::string& commandLine, char** output,
                size_t* outputLength, const char* const* environment, HLV_PROCESS_CALLBACK callback,
                void* arg) {
  if (output) *output = nullptr;
  if (outputLength) *outputLength = 0;
  auto notify = [&](int kind, pid_t pid, const char* text) {
    if (callback) callback(kind, pid, text, arg);
  };

  _HlvChild child;
  std::string error;
  if (!_hlvSpawn(argv, environment, false, &child, &error)) {
    hlvLogError("ProcessRunCaptureDefault: %s\n", error.c_str());
    notify(HLV_PROCESS_START_FAILED, 0, error.c_str());
    return -1;
  }
  notify(HLV_PROCESS_STARTED, child.pid, "");
  notify(HLV_PROCESS_COMMAND, child.pid, commandLine.c_str());

  const std::string header = "\nExecution command: '" + commandLine + "'\n\n";
  std::string captured = header;
  const uint64_t tickMs = hlvScaleMs(uint64_t(hlvSettingInt(HLV_SETTING_PLATFORM_PROCESS_TICK_MS)));
  const uint64_t outputMs = hlvScaleMs(uint64_t(hlvSettingInt(HLV_SETTING_PLATFORM_PROCESS_OUTPUT_MS)));
  uint64_t nextTick = _hlvNowMs() + tickMs;
  uint64_t nextOutput = _hlvNowMs() + outputMs;

  int exitCode = _hlvPumpOutput(
      &child,
      [&](std::string_view chunk) {
        captured.append(chunk);
        // The chunk is the captured text's zero-terminated tail: no copy.
        notify(HLV_PROCESS_CHUNK, child.pid, captured.c_str() + (captured.size() - chunk.size()));
      },
      [&] {
        uint64_t now = _hlvNowMs();
        if (tickMs && now >= nextTick) {
          notify(HLV_PROCESS_TICK, child.pid, "");
          nextTick = now + tickMs;
        }
        if (outputMs && now >= nextOutput) {
          notify(HLV_PROCESS_OUTPUT, child.pid, captured.c_str());
          nextOutput = now + outputMs;
        }
      });

  if (captured.size() == header.size()) captured = "Command: " + commandLine + "\n\n<no output>\n\n";
  notify(HLV_PROCESS_OUTPUT, child.pid, captured.c_str());
  _handOver(captured, output, outputLength);
  return exitCode;
}

}  // namespace

int ProcessRunCaptureDefault(const char* commandLine, char** output, size_t* outputLength,
                             const char* const* environment, HLV_PROCESS_CALLBACK callback, void* arg) {
  std::vector<std::string> argv = hlvCommandLineSplit(commandLine);
  return _runCapture(argv, commandLine ? commandLine : "", output, outputLength, environment, callback, arg);
}

int ProcessRunCaptureArgv(const char* const* argv, char** output, size_t* outputLength,
                          const char* const* environment, HLV_PROCESS_CALLBACK callback, void* arg) {
  std::vector<std::string> arguments;
  for (const char* const* argument = argv; argument && *argument; ++argument) arguments.emplace_back(*argument);
  return _runCapture(arguments, _joinArguments(arguments), output, outputLength, environment, callback, arg);
}
