// Project folder signatures on a 100,000-file tree, each against a shell
// pipeline doing the same work in the same run:
//   listing and signing the tree (zqvCloudSyncFileList) against
//   find -type f -printf '%P %s %T@\n' | sort | sha1sum   (goal: within 2x)
//   the difference of two 100,000-entry lists (zqvCloudSyncDiff) against
//   sort | comm of their names                             (goal: within 3x)
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "cloudapi/project_sync/signature.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "tarvelon/layouts/requests.h"

namespace {

// Creates a tree of small files and times two steps on it, each beside a shell pipeline: listing
// and signing the files, then comparing two such lists. The steps are chained: the list left by
// the last signing round is the local side of the comparison, and an altered copy of it plays the
// server. The names of both lists go to text files so that the shell can compare the same data.
// Any failed step ends the run with 1 before its ratio is printed.
constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;
constexpr size_t kFiles = static_cast<size_t>(kFolders) * kFilesPerFolder;
constexpr int kRounds = 3;

bool makeTree(const std::string& tree) {
  char name[64];
  for (int f = 0; f < kFolders; ++f) {
    std::string folder = tree + "/shot" + std::to_string(f) + "/frames";
    std::filesystem::create_directories(folder);
    for (int i = 0; i < kFilesPerFolder; ++i) {
      std::snprintf(name, sizeof name, "/beauty.%04d.exr", i);
      int fd = ::open((folder + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) return false;
      // Sizes cycle from 0 to 6 bytes, taken from the file's own name: file 13 gets the 6 bytes
      // "/beaut", file 14 stays empty.
      if (::write(fd, name, static_cast<size_t>(i % 7)) < 0) return false;
      ::close(fd);
    }
  }
  return true;
}

// bash is named because system() runs sh, which need not know the <( ) used for comm. The command
// sits inside single quotes, so it must contain none itself.
bool runShell(const std::string& command) {
  std::string quoted = "bash -c '" + command + "' > /dev/null";
  return std::system(quoted.c_str()) == 0;
}

// A second list: every tenth entry modified, every hundredth gone, as many new.
HLV_CONTAINER* changedCopy(HLV_CONTAINER* list) {
  HLV_LIST* table = hlvContainerBinaryTableGet(list, SYNC_FILE_LIST_ENTRIES);
  HLV_LIST* changed = hlvContainerListCreate();
  size_t n = 0;
  for (HLV_CONTAINER* entry : CHlvContainerList(table, true)) {
    ++n;
    // The test for 100 comes first because its multiples are multiples of 10 too. Of 100,000
    // entries 1,000 are renamed, each counting as one name gone and one new, 9,000 get another
    // hash and 90,000 stay as they are: entry 100 becomes "new\100", entry 110 only changes its
    // hash.
    if (n % 100 == 0) {
      std::string name = std::string("new\\") + std::to_string(n);
      hlvContainerSet(entry, SYNC_FILE_NAME, name.c_str());
    } else if (n % 10 == 0) {
      hlvContainerSet(entry, SYNC_FILE_HASH, "0000000000000000000000000000000000000000");
    }
    hlvListAdd(changed, _hlvContainerDup(entry));
  }
  hlvContainerListDestroy(table);
  HLV_CONTAINER* copy = _hlvContainerDup(list);
  hlvContainerSet(copy, SYNC_FILE_LIST_PATH, "/nonexistent-server-folder");
  hlvContainerBinaryTableSet(copy, SYNC_FILE_LIST_ENTRIES, changed);
  hlvContainerListDestroy(changed);
  return copy;
}

bool writeNames(HLV_CONTAINER* list, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  HLV_LIST* table = hlvContainerBinaryTableGet(list, SYNC_FILE_LIST_ENTRIES);
  for (HLV_CONTAINER* entry : CHlvContainerList(table, true))
    std::fprintf(file, "%s\n", hlvContainerInternalGetStr(entry, SYNC_FILE_NAME));
  hlvContainerListDestroy(table);
  // fclose flushes what is still buffered, so its result also tells whether the last names could
  // be written.
  return std::fclose(file) == 0;
}

}  // namespace

int main() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantrel-bench-XXXXXX";
  if (!mkdtemp(base.data())) return 1;
  std::string tree = base + "/tree";
  if (!makeTree(tree)) {
    std::fprintf(stderr, "cannot build the benchmark tree\n");
    return 1;
  }

  HLV_CONTAINER* local = nullptr;
  double ours = benchBestSeconds(kRounds, [&] {
    // Frees the previous round's list, so only the last one is left for the comparison below.
    if (local) hlvContainerFree(local);
    local = zqvCloudSyncFileList(tree.c_str(), nullptr);
  });
  std::string pipeline = "cd " + tree + " && find . -type f -printf \"%P %s %T@\\n\" | sort | sha1sum";
  bool peerOk = true;
  // runShell stands before peerOk so that the pipeline runs in every round, even after a failure,
  // while one failure keeps peerOk false.
  double peer = benchBestSeconds(kRounds, [&] { peerOk = runShell(pipeline) && peerOk; });
  if (!local || !peerOk) return 1;
  std::printf("List and sign %zu files: %.1f ms, find | sort | sha1sum: %.1f ms, ratio %.2f (goal <= 2)\n", kFiles,
              ours * 1e3, peer * 1e3, ours / peer);
  benchSummary("list and sign 100,000 files, time", "find -printf | sort | sha1sum", ours / peer, "<= 2");

  HLV_CONTAINER* server = changedCopy(local);
  HLV_CONTAINER* diff = nullptr;
  double diffTime = benchBestSeconds(kRounds, [&] {
    if (diff) hlvContainerFree(diff);
    diff = zqvCloudSyncDiff(local, server);
  });
  std::string a = base + "/local.txt", b = base + "/server.txt";
  if (!diff || !writeNames(local, a) || !writeNames(server, b)) return 1;
  // comm needs sorted input, and -3 drops the names found in both files. With 100,000 entries that
  // leaves 1,000 old and 1,000 new names, 2,000 lines; changed hashes don't show, as only names
  // are compared.
  std::string compare = "comm -3 <(sort " + a + ") <(sort " + b + ") | wc -l";
  double commTime = benchBestSeconds(kRounds, [&] { peerOk = runShell(compare) && peerOk; });
  if (!peerOk) return 1;
  std::printf("Difference of two %zu-entry lists: %.1f ms, sort | comm: %.1f ms, ratio %.2f (goal <= 3)\n", kFiles,
              diffTime * 1e3, commTime * 1e3, diffTime / commTime);
  benchSummary("difference of two 100,000-entry lists, time", "sort / comm of the names", diffTime / commTime, "<= 3");

  for (HLV_CONTAINER* c : {local, server, diff}) hlvContainerFree(c);
  std::error_code ignored;
  std::filesystem::remove_all(base, ignored);
  return 0;
}
