// Starting children with pipes, and the output loop the runners share.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct _HlvChild {
  pid_t pid = -1;
  int outFd = -1;  // standard output (and error when merged)
  int errFd = -1;  // standard error; -1 when merged
};

// Starts argv[0] (looked up in PATH when it holds no "/") in a new process
// group, standard input from /dev/null, output on new pipes. environment
// holds extra "NAME=value" entries (null-terminated) or is null. False with
// *error set when it cannot start.
bool _hlvSpawn(const std::vector<std::string>& argv, const char* const* environment, bool mergeErrors,
               _HlvChild* child, std::string* error);

// Reads both pipes until they close (or, once the child has ended, until
// they have been quiet for one poll step, so that a grandchild that keeps
// them open cannot hold us), reaps the child and returns its exit code (128 +
// signal when a signal ended it). onChunk gets each piece as read; onIdle is
// called at least every poll step while waiting.
int _hlvPumpOutput(_HlvChild* child, const std::function<void(std::string_view chunk)>& onChunk,
                   const std::function<void()>& onIdle);

// Where the pump reads to: room(size) gives writable memory for at least
// size bytes (null when there is none), and filled(count) is called after a
// read wrote count bytes to it. For a reader that keeps all of the output,
// this spares the copy of every byte from a read buffer of our own.
struct _HlvPumpTarget {
  std::function<char*(size_t size)> room;
  std::function<void(size_t count)> filled;
};
int _hlvPumpOutputInto(_HlvChild* child, const _HlvPumpTarget& target, const std::function<void()>& onIdle);

// A wait-free descriptor close that keeps errno.
void _hlvCloseFd(int* fd);

// Monotonic milliseconds.
uint64_t _hlvNowMs();
