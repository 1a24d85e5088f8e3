// Content-addressed QUIC upload of a 100,000-file project of which the farm
// already holds 90 %. The protocol asks the farm about every file in an
// exchange of its own, so the peer does that work as well: hashing the same
// files (xargs -P<hardware threads> sha1sum) plus 100,000 bare GET_JSON
// exchanges from 5 threads on the same QUIC connection, in the same run
// (goal: within 1.3x of their sum). Then the unchanged project again with the
// hash database warm, against those bare exchanges alone (goal: within 1.3x).
// The ratios to sha1sum alone and to find | wc -l stay as information.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_quic_exchanges.h"
#include "bench/bench_support.h"
#include "cloudapi/core/cloud_api.h"
#include "cloudapi/quic/client/quic_client.h"
#include "cloudapi/sync/client/cas_upload.h"
#include "cloudapi/sync/sync_client.h"
#include "halvex/core/digest.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/util/sync/machine.h"
#include "halvex/util/text/keyed_log.h"
#include "testfarm/quic/quic_cas_farm.h"
#include "tests/support/https_server.h"
#include "tests/support/test_env.h"

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;
constexpr uint64_t kFiles = static_cast<uint64_t>(kFolders) * kFilesPerFolder;
constexpr size_t kFileBytes = 4096;
// The upload's workers, and so the threads of the bare exchanges.
constexpr int kWorkers = 5;

// The tree and its sync list (one line per folder); every tenth file's
// content is new to the farm, the others it holds.
bool makeProject(const std::string& root, QuicCasFarm& farm, std::string& list) {
  std::string bytes(kFileBytes, '\0');
  for (int f = 0; f < kFolders; ++f) {
    std::string folder = root + "/shot" + std::to_string(f);
    if (mkdir(folder.c_str(), 0755) != 0) return false;
    list += folder + ",shot" + std::to_string(f) + "\n";
    for (int i = 0; i < kFilesPerFolder; ++i) {
      std::snprintf(bytes.data(), bytes.size(), "shot %d frame %d", f, i);
      std::string path = folder + "/frame." + std::to_string(i) + ".exr";
      int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return false;
      ::close(fd);
      if (i % 10 != 0) {
        CStore store;
        farm.holdContent(hlvSha1Hex(bytes.data(), bytes.size(), &store));
      }
    }
  }
  return true;
}

double shellSeconds(const std::string& command) {
  return benchBestSeconds(1, [&] {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "peer failed: %s\n", command.c_str());
  });
}

}  // namespace

int main() {
  TempDir certificates, config, project;
  if (!TestCertificates::makeAuthority(certificates.path())) return 1;
  hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, certificates.file("ca.pem").c_str());
  zqvCloudSetConfigPath(config.path().c_str());
  QuicTestServer server;
  if (!server.start(certificates.file("server.pem"), certificates.file("server.key"))) return 1;
  server.setUploadChecks(false);
  QuicCasFarm farm(server);
  benchServeBareExchanges(server);
  std::string list;
  if (!makeProject(project.path(), farm, list)) return 1;
  hlvMsQuicClient* client = hlvMsQuicConnectSession("127.0.0.1", server.port(), "bench", nullptr);
  if (!client) return 1;

  // The page cache holds the tree for both sides: the peer runs first.
  std::string threads = std::to_string(hlvHardwareThreads());
  double hashing = shellSeconds("find '" + project.path() + "' -type f -print0 | xargs -0 -P" + threads +
                                " sha1sum > /dev/null");
  auto upload = [&](zqvCloudCasUploadCounts& counts) {
    hlvLogLines lines;
    hlvJson request = {{"operation", "projectUpload"}, {"jobId", "bench"}, {"syncList", list},
                       {"serverPath", "/bench"},       {"casEnable", 1}};
    return benchBestSeconds(1, [&] {
      zqvCloudUdmSyncQuicUploadRun(client, request, nullptr, nullptr, &lines, &counts);
    });
  };
  benchBareExchanges(client, 200);  // the connection's first streams, before timing
  double exchanges = benchTimeBareExchanges(client, kWorkers, static_cast<int>(kFiles));
  zqvCloudCasUploadCounts first, second;
  double cold = upload(first);
  double listing = shellSeconds("find '" + project.path() + "' | wc -l > /dev/null");
  double warm = upload(second);
  hlvMsQuicClose(client);
  if (exchanges <= 0) {
    std::fprintf(stderr, "the bare exchanges failed\n");
    return 1;
  }

  std::printf("%llu files, %zu bytes each; farm held 90 %%\n", static_cast<unsigned long long>(kFiles), kFileBytes);
  std::printf("  100,000 bare exchanges, %d threads %8.3f s\n", kWorkers, exchanges);
  std::printf("  CAS upload, cold hash database  %8.3f s (%llu done, %zu sent)   sha1sum -P%s %8.3f s + exchanges: "
              "ratio %.2f (goal within 1.3x; %.2f of sha1sum alone)\n",
              cold, static_cast<unsigned long long>(first.filesDone), server.uploads().size(), threads.c_str(),
              hashing, cold / (hashing + exchanges), cold / hashing);
  std::printf("  CAS upload, unchanged, warm     %8.3f s (%llu done)   exchanges: ratio %.2f (goal within 1.3x; "
              "%.2f of find | wc -l %.3f s)\n",
              warm, static_cast<unsigned long long>(second.filesDone), warm / exchanges, warm / listing, listing);
  if (first.filesDone != kFiles || second.filesDone != kFiles) {
    std::fprintf(stderr, "not every file was done\n");
    return 1;
  }
  const std::string bare = "100,000 bare QUIC exchanges from 5 threads";
  benchSummary("CAS upload of 100,000 files, 90 % held, time", "xargs -P sha1sum + " + bare,
               cold / (hashing + exchanges), "<= 1.3");
  benchSummary("CAS upload of 100,000 files, 90 % held, time", "xargs -P sha1sum alone", cold / hashing);
  benchSummary("CAS upload unchanged, warm hash database, time", bare, warm / exchanges, "<= 1.3");
  benchSummary("CAS upload unchanged, warm hash database, time", "find | wc -l", warm / listing);
  return 0;
}
