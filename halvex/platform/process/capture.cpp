// Run a command and capture what it writes, with progress callbacks.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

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

// The whole output as one zero-terminated block of ours, read into in place
// and handed to the caller as it is. Tools print gigabytes: the block grows
// in steps of half its size (a large block moves by remapping, not copying),
// so that what is left per byte is the read itself.
class _CaptureBuffer {
 public:
  _CaptureBuffer() = default;
  _CaptureBuffer(const _CaptureBuffer&) = delete;
  _CaptureBuffer& operator=(const _CaptureBuffer&) = delete;
  ~_CaptureBuffer() {
    if (_bytes) hlvFree(_bytes);
  }

  void append(std::string_view text) {
    if (char* at = room(text.size())) {
      std::memcpy(at, text.data(), text.size());
      filled(text.size());
    }
  }
  // Writable memory for size more bytes (and the terminator); null when out
  // of memory.
  char* room(size_t size) {
    if (!_reserve(_size + size + 1)) return nullptr;
    _populate(_size + size + 1);
    return _bytes + _size;
  }
  void filled(size_t count) {
    _size += count;
    _bytes[_size] = '\0';
  }
  void assign(std::string_view text) {
    _size = 0;
    append(text);
  }
  const char* text() const { return _bytes ? _bytes : ""; }
  size_t size() const { return _size; }

  // Gives the block away, trimmed to the text (null when nothing could be
  // kept).
  char* release() {
    char* bytes = _bytes;
    if (bytes && _capacity > _size + 1)
      if (char* trimmed = static_cast<char*>(hlvRealloc(bytes, _size + 1))) bytes = trimmed;
    _bytes = nullptr;
    _size = _capacity = 0;
    return bytes;
  }

 private:
  static constexpr size_t kFirstBytes = 64 << 10;

  bool _reserve(size_t needed) {
    if (needed <= _capacity) return true;
    size_t capacity = std::max({needed, kFirstBytes, _capacity + _capacity / 2});
    char* grown = static_cast<char*>(hlvRealloc(_bytes, capacity));
    if (!grown) return false;
    if (grown != _bytes) _populated = std::min(_populated, _size);  // moved: only the text came along for sure
    _bytes = grown;
    _capacity = capacity;
    return true;
  }

  // Maps the pages a read is about to fill in one call: faulted in one by
  // one from inside the read they cost more than the read itself.
  void _populate(size_t needed) {
    if (needed <= _populated) return;
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    uintptr_t base = reinterpret_cast<uintptr_t>(_bytes);
    uintptr_t from = (base + _populated) & ~(page - 1);
    uintptr_t to = (base + needed + page - 1) & ~(page - 1);
    (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);  // a hint: faults still work
    _populated = needed;
  }

  char* _bytes = nullptr;
  size_t _size = 0;
  size_t _capacity = 0;
  size_t _populated = 0;  // bytes of the block known to be mapped
};

void _handOver(_CaptureBuffer& captured, char** output, size_t* outputLength) {
  size_t size = captured.size();
  char* bytes = captured.release();
  if (output && bytes) {
    *output = bytes;
    if (outputLength) *outputLength = size;
    return;
  }
  if (outputLength) *outputLength = output ? 0 : size;  // with an output, only when it could be kept
  if (bytes) hlvFree(bytes);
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

  const std::string header = hlvProcessOutputHeader(commandLine);
  _CaptureBuffer captured;
  captured.append(header);
  const uint64_t tickMs = hlvScaleMs(uint64_t(hlvSettingInt(HLV_SETTING_PLATFORM_PROCESS_TICK_MS)));
  const uint64_t outputMs = hlvScaleMs(uint64_t(hlvSettingInt(HLV_SETTING_PLATFORM_PROCESS_OUTPUT_MS)));
  uint64_t nextTick = _hlvNowMs() + tickMs;
  uint64_t nextOutput = _hlvNowMs() + outputMs;

  _HlvPumpTarget target{[&](size_t size) { return captured.room(size); },
                        [&](size_t count) {
                          captured.filled(count);
                          // The chunk is the captured text's zero-terminated tail: no copy.
                          notify(HLV_PROCESS_CHUNK, child.pid, captured.text() + (captured.size() - count));
                        }};
  int exitCode = _hlvPumpOutputInto(
      &child, target,
      [&] {
        uint64_t now = _hlvNowMs();
        if (tickMs && now >= nextTick) {
          notify(HLV_PROCESS_TICK, child.pid, "");
          nextTick = now + tickMs;
        }
        if (outputMs && now >= nextOutput) {
          notify(HLV_PROCESS_OUTPUT, child.pid, captured.text());
          nextOutput = now + outputMs;
        }
      });

  if (captured.size() == header.size()) captured.assign("Command: " + commandLine + "\n\n<no output>\n\n");
  notify(HLV_PROCESS_OUTPUT, child.pid, captured.text());
  _handOver(captured, output, outputLength);
  return exitCode;
}

}  // namespace

std::string hlvProcessOutputHeader(const std::string& commandLine) {
  return "\nExecution command: '" + commandLine + "'\n\n";
}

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
