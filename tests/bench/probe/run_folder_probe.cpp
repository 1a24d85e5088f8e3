// A benchmark stand-in with the run folder of every benchmark: it prints its
// TMPDIR, leaves a file and a folder there, and ends the way its argument
// says ("return", "exit", "abort", "kill", "group-interrupt", "wait").
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "return";
  std::string folder = std::getenv("TMPDIR");
  mkdir((folder + "/made").c_str(), 0700);
  if (FILE* file = std::fopen((folder + "/made/input.bin").c_str(), "wb")) {
    std::fputs("bytes", file);
    std::fclose(file);
  }
  std::printf("%s\n", folder.c_str());
  std::fflush(stdout);
  if (std::strcmp(mode, "exit") == 0) std::exit(3);
  if (std::strcmp(mode, "abort") == 0) std::abort();
  if (std::strcmp(mode, "kill") == 0) raise(SIGKILL);
  // Ctrl-C: the terminal signals the whole process group.
  if (std::strcmp(mode, "group-interrupt") == 0) kill(0, SIGINT);
  if (std::strcmp(mode, "wait") == 0) pause();
  return 0;
}
