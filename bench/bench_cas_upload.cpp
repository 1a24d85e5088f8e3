// Content-addressed QUIC upload of a 100,000-file project of which the farm
// already holds 90 %. The protocol asks the farm about every file in an
// exchange of its own, so the peer does that work as well, in the same run
// on the same QUIC connection from 5 threads:
// - first upload: hashing the same files (xargs -P<hardware threads>
//   sha1sum), 100,000 bare exchanges whose request is a hydrate's text and
//   whose answer the farm's, and for the 10 % new files a bare upload of the
//   same file followed by one more such exchange (the protocol's ingest)
//   (goal: within 1.3x of their sum);
// - the unchanged project again, hash database warm: the 100,000 hydrate-
//   sized exchanges alone (goal: within 1.3x).
// Both sides are timed in alternating rounds (each goes first in turn); the
// farm's held content and the hash database start each round afresh, so
// every round does the same work, and each goal is held to the median of
// the rounds' ratios.
// The test farm parses every request it answers, so a peer of 100-byte
// requests would leave out the farm's parse of each hydrate: the ratios to
// those (the QUIC exchange benchmark's peer), to sha1sum alone and to
// find | wc -l stay as information.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_quic_exchanges.h"
#include "bench/bench_sync_hashes.h"
#include "bench/bench_support.h"
#include "cloudapi/core/cloud_api.h"
#include "cloudapi/quic/client/quic_client.h"
#include "cloudapi/sync/client/cas_upload.h"
#include "cloudapi/sync/sync_client.h"
#include "halvex/core/digest.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/util/sqlite/sqlite.h"
#include "halvex/util/sync/machine.h"
#include "halvex/util/text/keyed_log.h"
#include "halvex/util/text/strings.h"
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

constexpr int kRounds = 5;

// The tree and its sync list (one line per folder); every tenth file's
// content is new to the farm, the others' hashes go to `held`.
bool makeProject(const std::string& root, std::vector<std::string>& held, std::string& list) {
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
        held.push_back(hlvSha1Hex(bytes.data(), bytes.size(), &store));
      }
    }
  }
  return true;
}

// A hydrate as the upload sends it, with this project's sizes of paths and
// numbers, and the farm's answer to it.
const nlohmann::json kHydrateSized = {{"operation", "hydrate"},
                                      {"direction", 1},
                                      {"qid", ""},
                                      {"cid", ""},
                                      {"kxd", ""},
                                      {"id", "bench"},
                                      {"hash", std::string(40, 'A')},
                                      {"path", "/bench/shot57/frame.573.exr"},
                                      {"transferId", "transfer-1"},
                                      {"numFilesUploaded", 57311},
                                      {"numBytesUploaded", 234745856},
                                      {"totalBytes", 409600000},
                                      {"pctComplete", 57},
                                      {"ETA", "3 sec"},
                                      {"bitRate", 398034190.5},
                                      {"fileSize", static_cast<int64_t>(kFileBytes)}};
constexpr uint32_t kHydrateSizedCode = 7002;

// The peer's request text is written once: a bare exchange sends bytes.
const std::string kHydrateSizedText = kHydrateSized.dump();

bool hydrateSizedExchanges(hlvMsQuicClient* client, int count) {
  nlohmann::json reply;
  for (int i = 0; i < count; ++i)
    if (!client->requestJsonText(kHydrateSizedCode, kHydrateSizedText, reply, 10000)) return false;
  return true;
}

// The new files (every tenth), each uploaded as it stands and followed by
// one hydrate-sized exchange, spread over the threads.
double timeUploadsWithExchanges(hlvMsQuicClient* client, const std::string& root) {
  std::vector<std::pair<std::u16string, std::string>> files;
  for (int f = 0; f < kFolders; ++f)
    for (int i = 0; i < kFilesPerFolder; i += 10) {
      std::string name = "shot" + std::to_string(f) + "/frame." + std::to_string(i) + ".exr";
      files.emplace_back(hlvUtf8ToWide(root + "/" + name), "/peer/" + name);
    }
  int perThread = static_cast<int>(files.size()) / kWorkers;
  return benchTimeThreads(kWorkers, perThread, [&](int thread, int n) {
    for (int k = thread * n; k < (thread + 1) * n; ++k)
      if (!client->uploadFile(0, files[k].first, files[k].second, nullptr) || !hydrateSizedExchanges(client, 1))
        return false;
    return true;
  });
}

// A farm that holds the project's 90 % and nothing the last round ingested.
std::unique_ptr<QuicCasFarm> freshFarm(QuicTestServer& server, const std::vector<std::string>& held) {
  auto farm = std::make_unique<QuicCasFarm>(server);
  for (const std::string& hash : held) farm->holdContent(hash);
  return farm;
}

double shellSeconds(const std::string& command) {
  return benchBestSeconds(1, [&] {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "peer failed: %s\n", command.c_str());
  });
}

}  // namespace

// One round's times of both sides.
struct roundTimes {
  double hashing = 0, exchanges = 0, uploads = 0, cold = 0, warm = 0, listing = 0;
  size_t sent = 0;
  zqvCloudCasUploadCounts first, second;
  double coldRatio() const { return cold / (hashing + exchanges + uploads); }
  double warmRatio() const { return warm / exchanges; }
};

int main() {
  TempDir certificates, config, project;
  if (!TestCertificates::makeAuthority(certificates.path())) return 1;
  hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, certificates.file("ca.pem").c_str());
  zqvCloudSetConfigPath(config.path().c_str());
  QuicTestServer server;
  if (!server.start(certificates.file("server.pem"), certificates.file("server.key"))) return 1;
  server.setUploadChecks(false);
  benchServeBareExchanges(server);
  server.setJsonHandler(kHydrateSizedCode, [](const nlohmann::json&) { return std::string(R"({"status":true})"); });
  std::string list;
  std::vector<std::string> held;
  if (!makeProject(project.path(), held, list)) return 1;
  hlvMsQuicClient* client = hlvMsQuicConnectSession("127.0.0.1", server.port(), "bench", nullptr);
  if (!client) return 1;
  std::string threads = std::to_string(hlvHardwareThreads());
  // The page cache holds the tree for both sides: it is read once first.
  shellSeconds("find '" + project.path() + "' -type f -print0 | xargs -0 -P" + threads + " cat > /dev/null");
  auto upload = [&](zqvCloudCasUploadCounts& counts) {
    hlvLogLines lines;
    hlvJson request = {{"operation", "projectUpload"}, {"jobId", "bench"}, {"syncList", list},
                       {"serverPath", "/bench"},       {"casEnable", 1}};
    return benchBestSeconds(1, [&] {
      zqvCloudUdmSyncQuicUploadRun(client, request, nullptr, nullptr, &lines, &counts);
    });
  };
  benchBareExchanges(client, 200);  // the connection's first streams, before timing
  // The 100-byte exchanges are information only: timed once.
  double small = benchTimeBareExchanges(client, kWorkers, static_cast<int>(kFiles));
  std::unique_ptr<QuicCasFarm> farm;
  std::vector<roundTimes> rounds(kRounds);
  bool failed = small <= 0;
  std::printf("%llu files, %zu bytes each; farm held 90 %%\n", static_cast<unsigned long long>(kFiles), kFileBytes);
  for (int r = 0; r < kRounds && !failed; ++r) {
    roundTimes& t = rounds[r];
    farm = freshFarm(server, held);
    if (r > 0 && !forgetStoredHashes()) {
      std::fprintf(stderr, "the hash database could not be emptied\n");
      failed = true;
      break;
    }
    auto peer = [&] {
      t.hashing = shellSeconds("find '" + project.path() + "' -type f -print0 | xargs -0 -P" + threads +
                               " sha1sum > /dev/null");
      t.exchanges = benchTimeThreads(kWorkers, static_cast<int>(kFiles) / kWorkers,
                                     [&](int, int n) { return hydrateSizedExchanges(client, n); });
      t.uploads = timeUploadsWithExchanges(client, project.path());
      t.listing = shellSeconds("find '" + project.path() + "' | wc -l > /dev/null");
    };
    auto ours = [&] {
      size_t before = server.uploads().size();
      t.cold = upload(t.first);
      t.sent = server.uploads().size() - before;
      t.warm = upload(t.second);
    };
    benchBothInTurn(r, ours, peer);
    failed = t.exchanges <= 0 || t.uploads <= 0 || t.first.filesDone != kFiles || t.second.filesDone != kFiles;
    std::printf("round %d: sha1sum -P%s %.3f s, hydrate-sized exchanges %.3f s, uploads %.3f s; CAS upload cold "
                "%.3f s (%llu done, %zu sent): ratio %.2f; warm %.3f s (%llu done): ratio %.2f\n",
                r + 1, threads.c_str(), t.hashing, t.exchanges, t.uploads, t.cold,
                static_cast<unsigned long long>(t.first.filesDone), t.sent, t.coldRatio(), t.warm,
                static_cast<unsigned long long>(t.second.filesDone), t.warmRatio());
  }
  hlvMsQuicClose(client);
  if (failed) {
    std::fprintf(stderr, "the bare exchanges or uploads failed, or not every file was done\n");
    return 1;
  }
  auto median = [&](double (*figure)(const roundTimes&)) {
    std::vector<double> values;
    for (const roundTimes& t : rounds) values.push_back(figure(t));
    return benchMedian(values);
  };
  double coldRatio = median([](const roundTimes& t) { return t.coldRatio(); });
  double warmRatio = median([](const roundTimes& t) { return t.warmRatio(); });
  double cold = median([](const roundTimes& t) { return t.cold; });
  double warm = median([](const roundTimes& t) { return t.warm; });
  double hashing = median([](const roundTimes& t) { return t.hashing; });
  double exchanges = median([](const roundTimes& t) { return t.exchanges; });
  double uploads = median([](const roundTimes& t) { return t.uploads; });
  double listing = median([](const roundTimes& t) { return t.listing; });
  std::printf("medians of %d rounds:\n", kRounds);
  std::printf("  100,000 bare exchanges, %d threads: hydrate-sized %8.3f s, 100-byte %8.3f s (once)\n", kWorkers,
              exchanges, small);
  std::printf("  10,000 bare uploads, each with an exchange   %8.3f s\n", uploads);
  std::printf("  CAS upload, cold hash database  %8.3f s   sha1sum -P%s %8.3f s + exchanges + uploads: ratio %.2f "
              "(goal within 1.3x; %.2f of sha1sum alone, %.2f of sha1sum + 100-byte exchanges)\n",
              cold, threads.c_str(), hashing, coldRatio, cold / hashing, cold / (hashing + small));
  std::printf("  CAS upload, unchanged, warm     %8.3f s   exchanges: ratio %.2f (goal within 1.3x; "
              "%.2f of 100-byte exchanges; %.2f of find | wc -l %.3f s)\n",
              warm, warmRatio, warm / small, warm / listing, listing);
  const std::string rounds_ = ", median of " + std::to_string(kRounds) + " rounds";
  const std::string bare = "100,000 bare hydrate-sized QUIC exchanges from 5 threads";
  const std::string small100 = "100,000 bare 100-byte QUIC exchanges from 5 threads";
  const std::string coldFigure = "CAS upload of 100,000 files, 90 % held, time" + rounds_;
  const std::string warmFigure = "CAS upload unchanged, warm hash database, time" + rounds_;
  benchSummary(coldFigure, "xargs -P sha1sum + " + bare + " + 10,000 bare uploads with an exchange each", coldRatio,
               "<= 1.3");
  benchSummary(coldFigure, "xargs -P sha1sum + " + small100, cold / (hashing + small));
  benchSummary(coldFigure, "xargs -P sha1sum alone", cold / hashing);
  benchSummary(warmFigure, bare, warmRatio, "<= 1.3");
  benchSummary(warmFigure, small100, warm / small);
  benchSummary(warmFigure, "find | wc -l", warm / listing);
  return 0;
}
