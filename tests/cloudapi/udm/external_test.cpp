// External delivery methods through the whole engine: the farm registers a
// record with Protocol 5 (curl against the farm's pyftpdlib server), 3
// (ascp) or 2 (the FileCatalyst client) and the fields the tool needs; the
// stand-ins of testfarm/tools record how they were started.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/file_catalyst_bandwidth.h"
#include "cloudapi/core/requests_downloads.h"
#include "cloudapi/udm/external/external.h"
#include "cloudapi/udm/external/external_frame.h"
#include "cloudapi/udm/udm_internal.h"
#include "cloudapi/udm/udm_stream.h"
#include "halvex/container/container.h"
#include "halvex/core/alloc.h"
#include "halvex/core/clock.h"
#include "halvex/core/settings.h"
#include "halvex/kit/chilkat/compress.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/ftp/ftp_server.h"
#include "testfarm/service/service_support.h"
#include "tests/cloudapi/udm/udm_test_env.h"
#include "tests/support/test_env.h"
#include "tarvelon/transfer/transfer.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;

namespace {

// Without encryption and compression the tool handles the source file itself, so names, sizes and
// contents can be compared directly.
constexpr uint32_t kPlainFile = ZQV_UDM_OPTION_NO_ENCRYPT | ZQV_UDM_OPTION_NO_COMPRESS;
constexpr const char* kFtpUser = "artist";
// The space and the quote make the password one that has to be quoted correctly wherever it is
// written. The tests search for "s3cret" to find any part of it that leaked.
constexpr const char* kFtpPassword = "s3cret pass\"word";
constexpr const char* kAsperaPassword = "aspera-Secret-42";

// The final newline adds no extra entry, so for a tool's .calls file the size of the result is the
// number of runs.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The folder of a stand-in in the configuration folder, installed afresh
// with its record files removed.
std::string install(const std::string& folder, const std::string& tool) {
  std::string dir = udmTestEnv().configFolder + "/" + folder;
  fs::create_directories(dir);
  // Files such as .calls, .exit or .hold steer or record a tool's run, so leftovers of an earlier
  // test would change this one.
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
  fs::copy_file(testFarmToolPath(tool), dir + "/" + tool, fs::copy_options::overwrite_existing);
  return dir;
}

// The output is stored compressed in the record. The buffer that comes back belongs to the caller
// and is freed here; a record without output gives an empty string.
std::string storedOutput(HLV_CONTAINER* record) {
  size_t length = 0;
  void* bytes = hlvContainerCompressGet(record, UDM_TRANSFER_TOOL_OUTPUT, &length);
  std::string text(bytes ? static_cast<const char*>(bytes) : "", bytes ? length : 0);
  hlvFree(bytes);
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// The tools' progress lines

TEST(UdmExternalProgress, AsperaSizesCountTheIntegerPartShiftedByTheUnit) {
  // The fraction is cut off before the unit is applied: "1.5 MB" counts as 1 << 20 and "0.9 KB" as
  // 0. A number without a unit counts as 0 as well.
  struct {
    const char* text;
    uint64_t bytes;
  } cases[] = {{"1.5 MB", 1048576},  {"512KB", 524288},        {"3 GB", 3ull << 30},
               {"2 TB", 2ull << 40}, {"999", 0},               {"0.9 KB", 0},
               {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(c.bytes, zqvCloudUdmAsperaSizeBytes(c.text)) << c.text;

  std::string name;
  uint64_t bytes = 0;
  // 45 columns of name, the size column from column 50.
  std::string line = std::string("scene/shot_010.exr").append(45 - 18, ' ') + " 42% " + "1.5 MB   12Mb/s";
  ASSERT_TRUE(zqvCloudUdmAsperaLine(line, &name, &bytes));
  EXPECT_EQ("scene/shot_010.exr", name);
  EXPECT_EQ(1048576u, bytes);
  // A line too short to hold a size column still counts as progress because of its percentage, but
  // it must reset bytes to 0 and not keep the value of the line before.
  EXPECT_TRUE(zqvCloudUdmAsperaLine("short 5%", &name, &bytes));
  EXPECT_EQ(0u, bytes);
  EXPECT_FALSE(zqvCloudUdmAsperaLine("Session Stop (Error: none)", &name, &bytes));
}

TEST(UdmExternalProgress, CurlAndFileCatalystPercentages) {
  double percent = 0;
  // curl redraws its meter after a carriage return, so one output holds many states; the last one,
  // 63, is the one that counts.
  std::string meter =
      "  % Total    % Received % Xferd  Average Speed   Time    Time     Time  Current\n"
      "                                 Dload  Upload   Total   Spent    Left  Speed\n"
      "\r  7 1000k    7 72000    0     0  120k      0  0:00:08 --:--:--  0:00:08  120k"
      "\r 63 1000k   63  630k    0     0  600k      0  0:00:01  0:00:01 --:--:--  600k";
  ASSERT_TRUE(zqvCloudUdmCurlPercent(meter, &percent));
  EXPECT_DOUBLE_EQ(63.0, percent);
  // The header has percent signs but no number before them, and must not be read as progress.
  EXPECT_FALSE(zqvCloudUdmCurlPercent("  % Total    % Received\n", &percent));

  // Again the last figure wins, 12.5 and not 2.0.
  ASSERT_TRUE(zqvCloudUdmFileCatalystPercent("sent 2.0% ... sent 12.5% of 3 files\n", &percent));
  EXPECT_DOUBLE_EQ(12.5, percent);
  // A whole number such as "100% done" is not taken as progress, so a closing message cannot push
  // the transfer to its end.
  EXPECT_FALSE(zqvCloudUdmFileCatalystPercent("100% done", &percent));
}

TEST(UdmExternalProgress, AsperaParsesOnlyWhatIsNewAndEndsACancelledTool) {
  HLV_CONTAINER* record = tarvelonContainerUdmTransfer();
  hlvContainerSetUint64(record, UDM_TRANSFER_SOURCE_SIZE, 10ull << 20);
  UdmToolRun run;
  // The run points to the record and keeps the parser's state between calls, so the same run has
  // to be passed for the whole output of a tool.
  run.record = record;
  auto line = [](const std::string& name, const char* size) {
    return std::string(name).append(45 - name.size(), ' ') + " 10% " + size + "  9Mb/s\n";
  };
  // Each call receives the output so far, not just the new part. This one stops in the middle of a
  // name, "a.e".
  std::string output = line("a.exr", "1 MB") + line("B.exr", "2 MB") + "a.e";
  zqvCloudUdmAsperaProgress(1, 0, output.c_str(), &run);
  // The two whole lines add up to 1 + 2 = 3 MiB; the fragment adds nothing.
  EXPECT_EQ(3u << 20, hlvContainerGetUint64(record, UDM_TRANSFER_BYTES_TRANSFERRED));
  // The unfinished line is read again once it is whole; a later line of a
  // file (its name in any letter case) replaces the earlier one.
  output.resize(output.size() - 3);
  output += line("a.exr", "4 MB") + line("b.EXR", "3 MB");
  zqvCloudUdmAsperaProgress(1, 0, output.c_str(), &run);
  // a.exr now stands at 4 MiB and b.exr at 3, which gives 7. Adding to the old values instead
  // would give 10.
  EXPECT_EQ(7u << 20, hlvContainerGetUint64(record, UDM_TRANSFER_BYTES_TRANSFERRED));
  EXPECT_EQ(2u, run.aspera.files.size());
  // Never more than the source.
  output += line("c.exr", "9 MB");
  zqvCloudUdmAsperaProgress(1, 0, output.c_str(), &run);
  // The files add up to 4 + 3 + 9 = 16 MiB, but the source has 10, so the stored value stops
  // there.
  EXPECT_EQ(10u << 20, hlvContainerGetUint64(record, UDM_TRANSFER_BYTES_TRANSFERRED));

  // A call with 0 as its first argument reports the process that was started; its number goes into
  // the record.
  zqvCloudUdmAsperaProgress(0, 4242, "", &run);
  EXPECT_EQ(4242u, hlvContainerInternalGetUint(record, UDM_TRANSFER_PROCESS_ID));
  hlvContainerFree(record);
}

TEST(UdmExternalProgress, AsperaReadsOutputsLongerThanItsReadsOfThem) {
  HLV_CONTAINER* record = tarvelonContainerUdmTransfer();
  // The source size is far above the sum of all lines, so the cap on transferred bytes does not
  // hide a wrong total.
  hlvContainerSetUint64(record, UDM_TRANSFER_SOURCE_SIZE, 1ull << 50);
  UdmToolRun run;
  run.record = record;
  auto line = [](const std::string& name, const std::string& size) {
    return std::string(name).append(45 - name.size(), ' ') + " 10% " + size + "  9Mb/s";
  };
  // About a megabyte of lines ended by CR, LF or both, one line longer than
  // any single read, and an unfinished line at the end.
  const char* ends[] = {"\r", "\n", "\r\n"};
  std::string output;
  uint64_t last[5] = {};
  for (uint64_t i = 0; i < 12000; ++i) {
    // Five names take turns, each with a new size every time, so a line that is skipped or read
    // twice near the end would change the total.
    output += line("f" + std::to_string(i % 5), std::to_string(i % 999 + 1) + " KB") + ends[i % 3];
    last[i % 5] = (i % 999 + 1) << 10;
  }
  // The last line has no line end but still counts. "F0" is the same file as "f0", so its 1 TB
  // replaces last[0], which is why the sum below starts at last[1].
  output += line("long.exr", "7 MB") + std::string(600 << 10, '.') + "\n" + line("F0", "1 TB");
  // The cut falls wherever half the length happens to be. The second call repeats the first half,
  // and those lines must not be counted again.
  std::string firstHalf = output.substr(0, output.size() / 2);
  zqvCloudUdmAsperaProgress(1, 0, firstHalf.c_str(), &run);
  zqvCloudUdmAsperaProgress(1, 0, output.c_str(), &run);
  EXPECT_EQ(last[1] + last[2] + last[3] + last[4] + (7ull << 20) + (1ull << 40),
            hlvContainerGetUint64(record, UDM_TRANSFER_BYTES_TRANSFERRED));
  // Six files: f0 to f4 and long.exr.
  EXPECT_EQ(6u, run.aspera.files.size());
  hlvContainerFree(record);
}

namespace {

// Joins a tool's sample output with the callback that parses it, so that one loop can test all
// three parsers.
struct ToolOutput {
  const char* tool;
  HLV_PROCESS_CALLBACK callback;
  std::string output;
};

// Builds a line in the column layout the parser expects. The name may have at most 45 characters;
// a longer one would make the unsigned padding length wrap around.
std::string asperaLine(const std::string& name, const std::string& size) {
  return std::string(name).append(45 - name.size(), ' ') + " 10% " + size + "  9Mb/s";
}

// Outputs with lines ended by CR, LF or both, names in either letter case,
// lines that are no progress, a line longer than most pieces and an
// unfinished line at the end.
const std::vector<ToolOutput>& toolOutputs() {
  // Built on the first call and shared by the tests afterwards. It is const, so no test can alter
  // the sample of another.
  static const std::vector<ToolOutput> outputs = [] {
    std::string ascp = "Session Start\n";
    const char* ends[] = {"\r", "\n", "\r\n"};
    // Of every seven lines five belong to a.exr and two to b.exr, whose letter case depends on
    // whether i is odd. The line ends rotate independently of the names.
    for (int i = 0; i < 300; ++i)
      ascp += asperaLine(i % 7 < 5 ? "a.exr" : (i % 2 ? "B.exr" : "b.EXR"), std::to_string(i + 1) + " KB") +
              ends[i % 3];
    // The 5000 dots exceed most piece sizes in use, so this line has to be assembled from several
    // pieces. The last line of a.exr stays without an end.
    ascp += asperaLine("long.exr", "7 MB") + std::string(5000, '.') + "\nSession Stop\n" + asperaLine("a.exr", "2 MB");
    std::string curl = "  % Total    % Received % Xferd  Average Speed   Time    Time     Time  Current\n";
    for (int i = 0; i < 300; ++i)
      curl += "\r" + std::to_string(i / 3) + " 1000k   7 72000    0     0  120k      0  0:00:08 --:--:--  0:00:08";
    std::string fileCatalyst = "Connecting\n";
    // The figures run from 0.0 to 74.9. Every fifth line also carries "100% done", which must not
    // replace the figure before it.
    for (int i = 0; i < 300; ++i)
      fileCatalyst += "sent " + std::to_string(i / 4) + "." + std::to_string(i % 10) + "% of 3 files" +
                      (i % 5 ? "\n" : ", 100% done\r\n");
    // The output stops inside a number, before any percent sign, so the last complete figure is
    // still 74.9%.
    fileCatalyst += "sent 77.";
    return std::vector<ToolOutput>{{"ascp", zqvCloudUdmAsperaProgress, ascp},
                                   {"curl", zqvCloudUdmCurlProgress, curl},
                                   {"FileCatalyst", zqvCloudUdmFileCatalystProgress, fileCatalyst}};
  }();
  return outputs;
}

// Written into the record before each whole output. If it is still there afterwards, the callback
// stored nothing, which differs from storing 0.
constexpr uint64_t kNotReported = 123456789;

struct Reported {
  std::vector<uint64_t> bytes;  // after each whole output, kNotReported when none
  size_t asperaFiles = 0;
};

// Feeds a callback as the runner does: the command line, the output in pieces
// of the given size (none: whole outputs alone), and whole outputs (the
// header and the output so far) once the pieces reach each of the offsets.
Reported feed(const ToolOutput& tool, const std::string& command, size_t piece, const std::vector<size_t>& wholeAt) {
  HLV_CONTAINER* record = tarvelonContainerUdmTransfer();
  // Both sizes are large, so a percentage turns into a distinct byte count and the sizes in the
  // ascp sample stay below the cap.
  hlvContainerSetUint64(record, UDM_TRANSFER_SOURCE_SIZE, 1ull << 40);
  hlvContainerSetUint64(record, UDM_TRANSFER_TRANSFER_SIZE, 1ull << 40);
  UdmToolRun run;
  run.record = record;
  // The command line is announced only when pieces follow. With whole outputs alone, it reaches
  // the parser in the header.
  if (piece) tool.callback(HLV_PROCESS_COMMAND, 0, command.c_str(), &run);
  Reported reported;
  size_t fed = 0;
  for (size_t at : wholeAt) {
    // Pieces are also cut at each whole output's offset: with pieces of 7 and offsets 0 and 3, the
    // first piece has 3 bytes. The same length is computed in the body and in the step, because
    // fed changes only after the call.
    for (; piece && fed < at; fed += std::min(piece, at - fed))
      tool.callback(HLV_PROCESS_CHUNK, 0, tool.output.substr(fed, std::min(piece, at - fed)).c_str(), &run);
    // The marker is set after the pieces and before the whole output. What is read below is
    // therefore what the whole output itself stored, even if the pieces had already reported the
    // same progress.
    hlvContainerSetUint64(record, UDM_TRANSFER_BYTES_TRANSFERRED, kNotReported);
    // A whole output begins with the runner's header, which the pieces do not contain. The parser
    // has to allow for it when it works out which part is new.
    std::string whole = hlvProcessOutputHeader(command) + tool.output.substr(0, at);
    tool.callback(HLV_PROCESS_OUTPUT, 0, whole.c_str(), &run);
    reported.bytes.push_back(hlvContainerGetUint64(record, UDM_TRANSFER_BYTES_TRANSFERRED));
  }
  // Has to be read before the run goes out of scope; a wrong split of a name would show up here as
  // an additional file.
  reported.asperaFiles = run.aspera.files.size();
  hlvContainerFree(record);
  return reported;
}

}  // namespace

// Read piece by piece, the output reports what the whole outputs alone report,
// wherever the pieces and the whole outputs cut its lines; the runner's header
// is read as part of the output either way.
TEST(UdmExternalProgress, PiecesReportWhatTheWholeOutputsReport) {
  // The command contains "9.5%", so the header itself looks like progress to a parser that
  // searches for percentages. Both ways of reading must treat it alike.
  const std::string command = "/opt/tool 9.5% host:dir";
  for (const ToolOutput& tool : toolOutputs()) {
    const size_t size = tool.output.size();
    // The offset just behind a line end in the second half. For a CRLF pair it lies between the
    // two characters, where a parser could see an empty extra line.
    const size_t lineEnd = tool.output.find_first_of("\r\n", size / 2) + 1;
    // Whole outputs before any piece, inside lines, twice at one place (with
    // and without an unfinished line: nothing new) and at the end.
    std::vector<std::vector<size_t>> wholeAts = {
        {size}, {0, 3, size / 3, size / 3 + 1, size / 3 + 1, lineEnd, lineEnd, size - 2, size}};
    for (const auto& wholeAt : wholeAts) {
      // Piece size 0 feeds whole outputs alone and gives the reference that each piece size is
      // compared with.
      Reported expected = feed(tool, command, 0, wholeAt);
      for (size_t piece : {size_t(1), size_t(7), size_t(64), size_t(1000), size}) {
        Reported got = feed(tool, command, piece, wholeAt);
        EXPECT_EQ(expected.bytes, got.bytes)
            << tool.tool << ", pieces of " << piece << ", " << wholeAt.size() << " whole outputs";
        EXPECT_EQ(expected.asperaFiles, got.asperaFiles) << tool.tool << ", pieces of " << piece;
      }
    }
    // Guards the comparison above: if a parser recognised nothing at all, both sides would hold
    // the marker and still be equal.
    EXPECT_NE(kNotReported, feed(tool, command, 0, {size}).bytes.back()) << tool.tool;
  }
}

// The real runner reading a few megabytes in reads of its own size.
TEST(UdmExternalProgress, ToolRunsReportWhatTheirWholeOutputReports) {
  TempDir dir;
  for (const ToolOutput& tool : toolOutputs()) {
    std::string path = dir.file(std::string(tool.tool) + ".out");
    std::string output;
    while (output.size() < (3u << 20)) output += tool.output + "\n";
    {
      // The stream is a temporary, so the file is flushed and closed at the end of this statement,
      // before cat reads it.
      std::ofstream(path, std::ios::binary) << output;
    }
    ToolOutput repeated{tool.tool, tool.callback, output};
    // The expected value uses the same command text as the real run below, so both parsers see the
    // same header.
    uint64_t expected = feed(repeated, "/bin/cat " + path, 0, {output.size()}).bytes.back();

    HLV_CONTAINER* record = tarvelonContainerUdmTransfer();
    hlvContainerSetUint64(record, UDM_TRANSFER_SOURCE_SIZE, 1ull << 40);
    hlvContainerSetUint64(record, UDM_TRANSFER_TRANSFER_SIZE, 1ull << 40);
    UdmToolRun run;
    run.record = record;
    // cat prints the prepared file and exits with 0, which sends several megabytes through the
    // real runner without needing the tool itself.
    ASSERT_EQ(0, udmToolRun({"/bin/cat", path}, {}, tool.callback, &run, nullptr)) << tool.tool;
    EXPECT_EQ(expected, hlvContainerGetUint64(record, UDM_TRANSFER_BYTES_TRANSFERRED)) << tool.tool;
    hlvContainerFree(record);
  }
}

// ---------------------------------------------------------------------------
// Runs through the engine

class UdmExternal : public UdmTest {
 protected:
  void SetUp() override {
    UdmTest::SetUp();
    // Goes back to the real delivery methods before one of them is replaced, so that Protocols 2,
    // 3 and 5 run the code under test.
    zqvCloudUdmDeliveryReset();
    // The fallback (Protocol 0) stays the stubs: they show that it ran.
    zqvCloudUdmDeliverySet(0, udmStubUpload, udmStubDownload);
    ascpDir_ = install("aspera_cli/bin", "ascp");
    javaDir_ = install("Java/bin", "java");
    curlDir_ = install("curl_front", "curl");
    // curl is named by a setting, while the other two tools are put into their folders below the
    // configuration folder.
    hlvSettingOverride(HLV_SETTING_TOOLS_CURL, (curlDir_ + "/curl").c_str());
    // Without the marker file the first ascp transfer of a test begins with the bandwidth test.
    // Tests that count the calls rely on this state.
    fs::remove(udmTestEnv().configFolder + "/settings/asper_run_today.dat");
  }
  void TearDown() override {
    // A tool started with a .hold file waits until the file is gone. Removing the files before the
    // base class cleans up lets a tool that a failed test left behind come to its end.
    for (const std::string& hold : {ascpDir_ + "/ascp.hold", javaDir_ + "/java.hold", curlDir_ + "/curl.hold"})
      fs::remove(hold);
    UdmTest::TearDown();
    // Null takes the override back, so later tests do not get a path into this fixture's folder.
    hlvSettingOverride(HLV_SETTING_TOOLS_CURL, nullptr);
  }

  // What the farm gives every record at registration.
  void decorate(std::function<void(HLV_CONTAINER*)> fn, uint32_t protocol) {
    // The farm keeps the function and calls it later for each registration, so fn is captured by
    // value. A second call replaces the first, which lets a test change the protocol between
    // transfers.
    udm().with([&](TestFarmUdmState& s) {
      s.protocol = protocol;
      s.decorate = [fn](HLV_CONTAINER* r) {
        // Set before fn runs, so a test can still choose another fallback. Protocol 0 leads to the
        // stubs, whose copies show that the fallback was used.
        hlvContainerSet(r, UDM_TRANSFER_FALLBACK_PROTOCOL, 0u);
        fn(r);
      };
    });
  }

  void ftpAccount(const TestFarmFtpServer& ftp, bool tls, std::function<void(HLV_CONTAINER*)> more = nullptr) {
    // The host is copied as text, so the stored function does not refer to the server object of a
    // single test.
    std::string host = ftp.host();
    decorate(
        [host, tls, more](HLV_CONTAINER* r) {
          hlvContainerSet(r, UDM_TRANSFER_FTP_HOST, host.c_str());
          hlvContainerSet(r, UDM_TRANSFER_FTP_USER, kFtpUser);
          hlvContainerSet(r, UDM_TRANSFER_FTP_PASSWORD, kFtpPassword);
          if (tls) hlvContainerFlagSet2(r, UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_FTPS);
          // Runs last and can therefore override the account's fields or add to them.
          if (more) more(r);
        },
        5);
  }

  // Builds the nested containers from the inside out: settings into the connection, the connection
  // into the record. Each one is filled completely before it is stored, because the local
  // container is freed right afterwards.
  static void asperaConnection(HLV_CONTAINER* r) {
    HLV_CONTAINER* connection = hlvContainerCreate(16);
    // Every field is declared before it is set; the same holds for the settings below.
    hlvContainerDeclare(connection, ZQV_ASPERA_HOST);
    hlvContainerDeclare(connection, ZQV_ASPERA_USER);
    hlvContainerDeclare(connection, ZQV_ASPERA_PASSWORD);
    hlvContainerDeclare(connection, ZQV_ASPERA_UPLOAD_SETTINGS);
    hlvContainerDeclare(connection, ZQV_ASPERA_DOWNLOAD_SETTINGS);
    hlvContainerSet(connection, ZQV_ASPERA_HOST, "aspera.farm.test");
    hlvContainerSet(connection, ZQV_ASPERA_USER, "xfer");
    hlvContainerSet(connection, ZQV_ASPERA_PASSWORD, kAsperaPassword);
    // Both directions get the same values, so differences between an upload and a download command
    // come from the client.
    for (HLV_CONTAINER_OID oid : {ZQV_ASPERA_UPLOAD_SETTINGS, ZQV_ASPERA_DOWNLOAD_SETTINGS}) {
      HLV_CONTAINER* settings = hlvContainerCreate(16);
      for (HLV_CONTAINER_OID id : {ZQV_ASPERA_TARGET_RATE, ZQV_ASPERA_MIN_RATE, ZQV_ASPERA_BLOCK_SIZE,
                                   ZQV_ASPERA_TCP_PORT, ZQV_ASPERA_CIPHER, ZQV_ASPERA_POLICY, ZQV_ASPERA_RESUME,
                                   ZQV_ASPERA_CHECKSUM})
        hlvContainerDeclare(settings, id);
      // The rates and the block size are texts, the rest are numbers. The upload test shows how
      // these come out on the command line: cipher 3 as aes256, policy 2 as fair, resume 7 as -k 0
      // and checksum 5 as sha-256.
      hlvContainerSet(settings, ZQV_ASPERA_TARGET_RATE, "100000");
      hlvContainerSet(settings, ZQV_ASPERA_MIN_RATE, "1000");
      hlvContainerSet(settings, ZQV_ASPERA_BLOCK_SIZE, "65536");
      hlvContainerSet(settings, ZQV_ASPERA_TCP_PORT, 33001u);
      hlvContainerSet(settings, ZQV_ASPERA_CIPHER, 3u);
      hlvContainerSet(settings, ZQV_ASPERA_POLICY, 2u);
      hlvContainerSet(settings, ZQV_ASPERA_RESUME, 7u);
      hlvContainerSet(settings, ZQV_ASPERA_CHECKSUM, 5u);
      hlvContainerBinarySetCon(connection, oid, settings);
      hlvContainerFree(settings);
    }
    hlvContainerBinarySetCon(r, UDM_TRANSFER_ASPERA_CONNECTION, connection);
    hlvContainerFree(connection);
    hlvContainerSet(r, UDM_TRANSFER_REMOTE_PATH, "/in/project");
  }

  // The sub-commands of one record in the order the farm received them, so front() and back() give
  // the first and the last step of a transfer.
  std::vector<uint32_t> commandsOf(const std::string& uid) {
    return udm().with([&](TestFarmUdmState& s) {
      std::vector<uint32_t> of;
      for (const auto& [u, command] : s.commands)
        if (u == uid) of.push_back(command);
      return of;
    });
  }
  bool sent(const std::string& uid, uint32_t command) {
    std::vector<uint32_t> of = commandsOf(uid);
    return std::find(of.begin(), of.end(), command) != of.end();
  }
  // The flag counts only on a report with the error state; a cancel flag on some other state would
  // not satisfy the test.
  bool reportedCancelled(const std::string& uid) {
    return udm().with([&](TestFarmUdmState& s) {
      for (const TestFarmUdmReport& r : s.reports)
        if (r.uid == uid && r.state == ZQV_UDM_STATE_ERROR && r.cancelled) return true;
      return false;
    });
  }
  // Uses EXPECT because gtest's fatal ASSERT macros need a function that returns void. If the
  // upload is refused, the test goes on and fails at its next wait.
  std::string upUid(const std::string& source, uint32_t options = kPlainFile) {
    EXPECT_EQ(1u, upload(source, options));
    return uidOf(source);
  }
  std::string downUid(const std::string& source, const std::string& target) {
    EXPECT_EQ(1u, download(source, target, kPlainFile));
    return uidOf(source);
  }
  // Cancels the listed record (as the user would) once its tool runs.
  void cancelWhenRunning(const std::string& uid, const std::string& calls) {
    // The tool writes its .calls file when it starts, so text in it means that the process is
    // running. A cancel sent earlier would test a queued record instead.
    ASSERT_EVENTUALLY(!readTestFile(calls).empty());
    // The record is looked up by its uid in the list for its direction, and the cancel is made on
    // the listed record itself, not on a copy.
    ASSERT_TRUE(udmWithListed(_zqvCloudUdmList(udmIsDownloadUid(uid) ? 1 : 0), UDM_TRANSFER_UID, uid.c_str(),
                              [](HLV_CONTAINER* r) { zqvCloudUdmCancelTransfer(r, "User request cancel"); }));
  }
  bool udmIsDownloadUid(const std::string& uid) {
    // recordOf hands out a container that has to be freed. An unknown uid counts as an upload.
    HLV_CONTAINER* r = recordOf(uid);
    bool download = r && udmIsDownload(r);
    hlvContainerFree(r);
    return download;
  }
  // The farm's copy of the last record sent with the sub-command (null when none).
  std::shared_ptr<HLV_CONTAINER> commandRecord(const std::string& uid, uint32_t command) {
    // The shared pointer keeps the record alive after with() has returned, even if the farm stores
    // a newer one for the same sub-command.
    return udm().with([&](TestFarmUdmState& s) {
      auto found = s.commandRecords.find({uid, command});
      return found == s.commandRecords.end() ? nullptr : found->second;
    });
  }
  // The record of sub-command 14 carries a cancelled tool's end: State 19 with Last Status 20.
  void expectCancelled(const std::string& uid) {
    std::shared_ptr<HLV_CONTAINER> cancelled = commandRecord(uid, ZQV_UDM_COMMAND_CANCELLED);
    ASSERT_NE(nullptr, cancelled);
    EXPECT_EQ(ZQV_UDM_STATE_ERROR, udmState(cancelled.get()));
    EXPECT_EQ(uint32_t{ZQV_CLOUD_STATUS_TARGET_FILE_WRITE_ERROR},
              udmNumber(cancelled.get(), UDM_TRANSFER_LAST_STATUS));
    // A cancel is not a failure of the method: if this sub-command had been sent, the transfer
    // would have gone on to its fallback.
    EXPECT_FALSE(sent(uid, ZQV_UDM_COMMAND_FAILED));
  }
  // Returns the first callback of the record, or an empty one if there was none, so a missing
  // callback shows up as a wrong state or reason.
  CallbackSeen seen(const std::string& uid) {
    for (const CallbackSeen& c : callbacks())
      if (c.uid == uid) return c;
    return {};
  }

  std::string ascpDir_, javaDir_, curlDir_;
};

// --- curl ------------------------------------------------------------------

TEST_F(UdmExternal, CurlUploadsOverFtpsWithTheAccountOutOfSight) {
  TestFarmFtpServer ftp({{kFtpUser, kFtpPassword}}, true);
  ASSERT_TRUE(ftp.running()) << ftp.log();
  // The client trusts the farm's CA and the FTP server's.
  std::string both = file("cas.pem", readTestFile(farm().caFile()) + readTestFile(ftp.caFile()));
  // The setting holds a single file, so both authorities go into it; with the FTP server's alone,
  // the client could no longer talk to the farm.
  hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, both.c_str());
  ftpAccount(ftp, true);
  std::string source = file("out/render.exr", std::string(300000, 'r'));
  std::string uid = upUid(source);
  ASSERT_EVENTUALLY(callbacksOf(uid) == 1);
  EXPECT_EQ(ZQV_UDM_STATE_COMPLETE, seen(uid).state);

  // No remote path: a random prefix before the local name.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(ftp.home(kFtpUser))) names.push_back(entry.path().filename());
  ASSERT_EQ(1u, names.size());
  // The stored name is 12 characters of prefix plus "-render.exr" with 11, so 23 in all. The next
  // lines check where the prefix ends and that it consists of upper-case hex digits.
  EXPECT_EQ(12u + std::string("-render.exr").size(), names[0].size()) << names[0];
  EXPECT_EQ(12u, names[0].find("-render.exr")) << names[0];
  EXPECT_EQ(std::string::npos, names[0].substr(0, 12).find_first_not_of("0123456789ABCDEF")) << names[0];
  // The server may still be closing the file when curl has its answer.
  std::string stored = ftp.home(kFtpUser) + "/" + names[0];
  EXPECT_EVENTUALLY(readTestFile(stored) == std::string(300000, 'r'));
  EXPECT_EQ(300000u, readTestFile(stored).size());
  std::vector<uint32_t> commands = commandsOf(uid);
  ASSERT_FALSE(commands.empty());
  // The start has to be announced before anything else and the completion after everything else;
  // progress may come in between.
  EXPECT_EQ(ZQV_UDM_COMMAND_STARTED, commands.front());
  EXPECT_EQ(ZQV_UDM_COMMAND_COMPLETE, commands.back());

  std::string calls = readTestFile(curlDir_ + "/curl.calls");
  EXPECT_TRUE(contains(calls, "[--ssl-reqd]")) << calls;
  EXPECT_TRUE(contains(calls, "[-T][" + source + "]")) << calls;
  // Both records are searched: the arguments as the tool saw them and the command line of its
  // process. Neither the user nor the password may appear, since command lines can be read by
  // other local users.
  for (const std::string& seenText : {calls, readTestFile(curlDir_ + "/curl.cmdline")}) {
    EXPECT_FALSE(contains(seenText, "s3cret")) << seenText;
    EXPECT_FALSE(contains(seenText, kFtpUser)) << seenText;
  }
  // The account file lived for the run only.
  for (const auto& entry : fs::directory_iterator(udmTestEnv().tempFolder))
    EXPECT_NE(".curl", entry.path().extension()) << entry.path();
}

TEST_F(UdmExternal, CurlUploadTheFtpsServerKeptShortFailsAndFallsBack) {
  TestFarmFtpServer ftp({{kFtpUser, kFtpPassword}}, true);
  ASSERT_TRUE(ftp.running()) << ftp.log();
  std::string both = file("cas.pem", readTestFile(farm().caFile()) + readTestFile(ftp.caFile()));
  hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, both.c_str());
  // A fixed remote path replaces the random prefix, so the size check and the log line below can
  // name the file.
  ftpAccount(ftp, true, [](HLV_CONTAINER* r) { hlvContainerSet(r, UDM_TRANSFER_REMOTE_PATH, "cut.exr"); });
  // The server accepts the whole upload but keeps 1000 bytes. curl's exit code therefore reports
  // success, and only asking for the stored size reveals the loss.
  ftp.cutUploadsTo(1000);
  std::string uid = upUid(file("out/cut.exr", std::string(300000, 'c')));
  ASSERT_EVENTUALLY(callbacksOf(uid) == 1);
  EXPECT_TRUE(sent(uid, ZQV_UDM_COMMAND_FAILED)) << "curl said done, the server kept 1000 bytes";
  EXPECT_FALSE(sent(uid, ZQV_UDM_COMMAND_COMPLETE));
  EXPECT_FALSE(udmUploadedCopy(uid).empty()) << "the fallback moved it";
  std::string calls = readTestFile(curlDir_ + "/curl.calls");
  // Each of the three tries is one upload followed by one --head request for the size, which makes
  // six calls.
  EXPECT_EQ(6u, lines(calls).size()) << "three runs, each with its size check: " << calls;
  EXPECT_TRUE(contains(calls, "[--head][ftp://" + ftp.host() + "/cut.exr]")) << calls;
  std::string log = readTestFile(udmTestEnv().logFolder + "/cloudApi.log");
  EXPECT_TRUE(contains(log, "curl: the FTP server holds 1000 of 300000 bytes of 'cut.exr'")) << log;
}

TEST_F(UdmExternal, CurlDownloadsOverPlainFtpWhenTheServerSaysSo) {
  TestFarmFtpServer ftp({{kFtpUser, kFtpPassword}}, false);
  ASSERT_TRUE(ftp.running()) << ftp.log();
  ASSERT_TRUE(writeTestFile(ftp.home(kFtpUser) + "/frame_0001.exr", std::string(200000, 'f')));
  ftpAccount(ftp, false);
  std::string target = folder("images");
  // An older file of the name is replaced whole, never resumed.
  ASSERT_TRUE(writeTestFile(target + "/frame_0001.exr", std::string(1000, 'o')));
  std::string uid = downUid("\\\\farm\\jobs\\J1\\frame_0001.exr", target);
  ASSERT_EVENTUALLY(callbacksOf(uid) == 1);
  EXPECT_EQ(ZQV_UDM_STATE_COMPLETE, seen(uid).state);
  EXPECT_EQ(std::string(200000, 'f'), readTestFile(target + "/frame_0001.exr"));
  // The partial file must be gone once the download is complete, as it would otherwise be left
  // among the user's images.
  EXPECT_FALSE(fs::exists(target + "/frame_0001.exr.vantrel-partial"));
  EXPECT_TRUE(sent(uid, ZQV_UDM_COMMAND_COMPLETE));
  std::string calls = readTestFile(curlDir_ + "/curl.calls");
  // "-C -" lets curl continue where a partial file ends, so a retry does not have to begin at
  // zero.
  EXPECT_TRUE(contains(calls, "[-C][-][--ftp-method][nocwd][ftp://" + ftp.host() + "/frame_0001.exr]")) << calls;
  EXPECT_FALSE(contains(calls, "--ssl-reqd")) << calls;
}

TEST_F(UdmExternal, CurlFailsThreeTimesThenFallsBackWithItsOutputStoredRedacted) {
  TestFarmFtpServer ftp({{kFtpUser, kFtpPassword}}, false);
  ASSERT_TRUE(ftp.running());
  ftpAccount(ftp, false);
  // Makes each run of the tool fail, unlike the short upload above, where curl itself reported
  // success.
  ASSERT_TRUE(writeTestFile(curlDir_ + "/curl.fail", "7"));
  std::string source = file("out/a.bin", "abc");
  std::string uid = upUid(source);
  ASSERT_EVENTUALLY(callbacksOf(uid) == 1);
  EXPECT_EQ(ZQV_UDM_STATE_COMPLETE, seen(uid).state) << "the fallback moved it";
  EXPECT_FALSE(udmUploadedCopy(uid).empty());
  // Three calls and not six: after a failed run there is nothing whose size could be checked.
  EXPECT_EQ(3u, lines(readTestFile(curlDir_ + "/curl.calls")).size());
  EXPECT_TRUE(sent(uid, ZQV_UDM_COMMAND_FAILED));
  EXPECT_TRUE(sent(uid, ZQV_UDM_COMMAND_PROGRESS)) << "the meter line of the failing runs";
  std::shared_ptr<HLV_CONTAINER> failed = commandRecord(uid, ZQV_UDM_COMMAND_FAILED);
  // The output is read from the record sent with the failure, because the fallback goes on with
  // the transfer afterwards.
  ASSERT_NE(nullptr, failed);
  std::string output = storedOutput(failed.get());
  EXPECT_TRUE(contains(output, "Execution command:")) << output;
  // The 42 comes from the meter line that the tool prints before it fails, so the stored text
  // holds its output and not just the command.
  EXPECT_TRUE(contains(output, " 42 ")) << output;
  EXPECT_FALSE(contains(output, "s3cret")) << output;
}

TEST_F(UdmExternal, CancellingADownloadEndsCurlAndRemovesTheLocalFile) {
  TestFarmFtpServer ftp({{kFtpUser, kFtpPassword}}, false);
  ASSERT_TRUE(ftp.running());
  ftpAccount(ftp, false);
  // Keeps curl running until it is cancelled; without it the download could be over before the
  // cancel arrives.
  ASSERT_TRUE(writeTestFile(curlDir_ + "/curl.hold", ""));
  std::string target = folder("images");
  std::string uid = downUid("big.bin", target);
  cancelWhenRunning(uid, curlDir_ + "/curl.calls");
  ASSERT_EVENTUALLY(callbacksOf(uid) == 1);
  expectCancelled(uid);
  EXPECT_STREQ(zqvCloudStatusName(ZQV_CLOUD_STATUS_TARGET_FILE_WRITE_ERROR), seen(uid).deletionReason.c_str());
  EXPECT_FALSE(fs::exists(target + "/big.bin"));
  // A cancelled run ends with an error as well, but must not be followed by the two further tries
  // that a failed run gets.
  EXPECT_EQ(1u, lines(readTestFile(curlDir_ + "/curl.calls")).size()) << "no run after the cancel";
}

TEST_F(UdmExternal, ServerTextsThatWouldReadAsOptionsAreRefused) {
  decorate(
      [](HLV_CONTAINER* r) {
        // A host that begins with a dash would be read by a command line tool as an option, not as
        // an address.
        hlvContainerSet(r, UDM_TRANSFER_FTP_HOST, "-oProxyCommand=evil");
        hlvContainerSet(r, UDM_TRANSFER_FTP_USER, kFtpUser);
        hlvContainerSet(r, UDM_TRANSFER_FTP_PASSWORD, kFtpPassword);
      },
      5);
  std::string uid = upUid(file("out/x.bin", "x"));
  ASSERT_EVENTUALLY(callbacksOf(uid) == 1);
  // The text is refused before a process exists, so the record counts as failed and moves on to
  // its fallback without any of the usual three tries.
  EXPECT_TRUE(readTestFile(curlDir_ + "/curl.calls").empty()) << "curl never started";
  EXPECT_TRUE(sent(uid, ZQV_UDM_COMMAND_FAILED));
  EXPECT_FALSE(udmUploadedCopy(uid).empty()) << "the fallback moved it";
}

// --- Aspera ----------------------------------------------------------------

TEST_F(UdmExternal, AsperaUploadRetriesUntilAscpSucceedsWithThePasswordOnlyInItsEnvironment) {
  decorate(asperaConnection, 3);
  std::string name = "render.exr";
  // The line follows ascp's column layout and names the uploaded file, so it yields a progress
  // report of 1 KB.
  ASSERT_TRUE(writeTestFile(ascpDir_ + "/ascp.progress",
                            name + std::string(45 - name.size(), ' ') + " 50% 1 KB   10Mb/s\n"));
  // One exit code per transfer run: the first fails, the second succeeds.
  ASSERT_TRUE(writeTestFile(ascpDir_ + "/ascp.exits", "1\n0\n"));
  // The two lines differ in their spacing and line ends; the stored text "91.2 Mbps|45.1 Mbps"
  // shows that both are trimmed.
  ASSERT_TRUE(writeTestFile(ascpDir_ + "/ascp.capacity",
                            "Measured bottleneck capacity: 91.2 Mbps\r\nMeasured bottleneck capacity:  45.1 Mbps \n"));
  std::string source = file("out/" + name, std::string(4096, 'a'));
  std::string uid = upUid(source);
  ASSERT_EVENTUALLY(callbacksOf(uid) == 1);
  EXPECT_EQ(ZQV_UDM_STATE_COMPLETE, seen(uid).state);
  EXPECT_TRUE(sent(uid, ZQV_UDM_COMMAND_PROGRESS));
  EXPECT_TRUE(sent(uid, ZQV_UDM_COMMAND_COMPLETE));

  std::vector<std::string> calls = lines(readTestFile(ascpDir_ + "/ascp.calls"));
  ASSERT_EQ(4u, calls.size()) << "two measurements, then two runs";
  EXPECT_EQ("[-w][f][xfer@aspera.farm.test:]", calls[0]);
  EXPECT_EQ("[-w][r][xfer@aspera.farm.test:]", calls[1]);
  // The full command line is compared, so a changed order or an additional option fails here. The
  // source appears twice, once as the base that is cut from the remote path and once as the file
  // to send.
  EXPECT_EQ("[--mode][send][-l][100000][-m][1000][-G][65536][-P][33001][-c][aes256][--retry-timeout=30]"
            "[--policy][fair][-k][0][--file-checksum][sha-256][--src-base=" + source + "][" + source +
                "][xfer@aspera.farm.test:/in/project]",
            calls[2]);
  // The retry uses exactly the same arguments.
  EXPECT_EQ(calls[2], calls[3]);
  // The tool writes the password it found in its environment once per call; each call has to
  // receive it, the measurements included.
  for (const std::string& env : lines(readTestFile(ascpDir_ + "/ascp.env"))) EXPECT_EQ(kAsperaPassword, env);
  EXPECT_FALSE(contains(readTestFile(ascpDir_ + "/ascp.cmdline"), kAsperaPassword));
  std::shared_ptr<HLV_CONTAINER> done = commandRecord(uid, ZQV_UDM_COMMAND_COMPLETE);
  ASSERT_NE(nullptr, done);
  EXPECT_EQ("91.2 Mbps|45.1 Mbps", udmText(done.get(), UDM_TRANSFER_ASPERA_CAPACITY));
  EXPECT_EQ("\\\\farm\\in", udmText(done.get(), UDM_TRANSFER_TRANSFER_FILE)) << "the Target Path";
  // The progress line stopped at 1 KB, so the 4096 show that a successful end sets the count to
  // the full size.
  EXPECT_EQ(4096u, hlvContainerGetUint64(done.get(), UDM_TRANSFER_BYTES_TRANSFERRED));
  EXPECT_EQ(1u, udmNumber(done.get(), UDM_TRANSFER_LAST_STATUS));
}

TEST_F(UdmExternal, AsperaBandwidthTestRunsOncePerDayAndNeedsExactlyTwoCapacities) {
  decorate(asperaConnection, 3);
  // The four cases are one capacity, a marker of today, three capacities, and exactly two. Only
  // the last stores a result. The first relies on SetUp having removed the marker, so it has to
  // stay first.
  struct {
    const char* marker;  // the day in the marker file ("" none)
    const char* capacity;
    bool measured;
    const char* stored;
  } cases[] = {
      {"", "Measured bottleneck capacity: 1 Mbps\n", true, ""},
      {"today", "Measured bottleneck capacity: 1 Mbps\nMeasured bottleneck capacity: 2 Mbps\n", false, ""},
      {"other", "Measured bottleneck capacity: 1 Mbps\nMeasured bottleneck capacity: 2 Mbps\n"
                "Measured bottleneck capacity: 3 Mbps\n", true, ""},
      {"other", "Measured bottleneck capacity: 7 Mbps\nMeasured bottleneck capacity: 8 Mbps\n", true,
       "7 Mbps|8 Mbps"},
  };
  std::string marker = udmTestEnv().configFolder + "/settings/asper_run_today.dat";
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(i);
    fs::remove(ascpDir_ + "/ascp.calls");
    int today = hlvTimeDayOfYear();
    fs::create_directories(fs::path(marker).parent_path());
    if (std::string(c.marker) == "today") writeTestFile(marker, std::to_string(today));
    // Gives a valid day that is not today: 10 becomes 11, and 366 becomes 1.
    if (std::string(c.marker) == "other") writeTestFile(marker, std::to_string(today % 366 + 1));
    ASSERT_TRUE(writeTestFile(ascpDir_ + "/ascp.capacity", c.capacity));
    // Each case uploads a file of its own name, so its uid and callbacks do not mix with those of
    // the case before.
    std::string uid = upUid(file("out/" + std::to_string(i++), "x"));
    ASSERT_EVENTUALLY(callbacksOf(uid) == 1);
    std::string calls = readTestFile(ascpDir_ + "/ascp.calls");
    EXPECT_EQ(c.measured, contains(calls, "[-w]")) << calls;
    // The marker is written after unusable measurements too, so a failed test is not repeated with
    // every transfer of the day.
    EXPECT_EQ(std::to_string(today), readTestFile(marker));
    std::shared_ptr<HLV_CONTAINER> done = commandRecord(uid, ZQV_UDM_COMMAND_COMPLETE);
    ASSERT_NE(nullptr, done);
    EXPECT_EQ(c.stored, udmText(done.get(), UDM_TRANSFER_ASPERA_CAPACITY));
  }
}

TEST_F(UdmExternal, AsperaDownloadWithoutSourceBaseAndACancelledUpload) {
  decorate(
      [](HLV_CONTAINER* r) {
        asperaConnection(r);
        // The option is added to those the record already has; replacing them would lose the
        // options that the client asked for.
        hlvContainerSet(r, UDM_TRANSFER_OPTIONS_OID, udmNumber(r, UDM_TRANSFER_OPTIONS_OID) | ZQV_UDM_OPTION_NO_SRC_BASE);
      },
      3);
  std::string target = folder("images");
  std::string down = downUid("\\\\farm\\jobs\\J2", target);
  ASSERT_EVENTUALLY(sent(down, ZQV_UDM_COMMAND_COMPLETE));
  std::string calls = readTestFile(ascpDir_ + "/ascp.calls");
  EXPECT_TRUE(contains(calls, "[--mode][recv]")) << calls;
  // The block size uses -g here, whereas an upload passes it with -G.
  EXPECT_TRUE(contains(calls, "[-g][65536]")) << calls;
  EXPECT_FALSE(contains(calls, "--src-base")) << calls;
  // For a download the remote path comes first and the local folder second, the reverse of an
  // upload.
  EXPECT_TRUE(contains(calls, "[xfer@aspera.farm.test:/in/project][" + target + "]")) << calls;

  ASSERT_TRUE(writeTestFile(ascpDir_ + "/ascp.hold", ""));
  // The calls of the download have to go, as cancelWhenRunning would otherwise take them for the
  // start of the upload. The bandwidth test is not repeated, because the download already ran on
  // the same day.
  fs::remove(ascpDir_ + "/ascp.calls");
  std::string up = upUid(file("out/held.bin", "held"));
  cancelWhenRunning(up, ascpDir_ + "/ascp.calls");
  ASSERT_EVENTUALLY(callbacksOf(up) == 1);
  expectCancelled(up);
  EXPECT_TRUE(reportedCancelled(up));
  EXPECT_EQ("Upload error", seen(up).deletionReason);
}

TEST_F(UdmExternal, AsperaDownloadUnpacksTheFileAscpWroteNotTheServersPath) {
  decorate(asperaConnection, 3);
  // The server's Transfer File names a path that also exists here (the farm
  // shares this machine); ascp writes its own copy into the Target Path.
  std::string plain = file("made/frames", "from the farm's own path");
  std::string serverFile = file("farm side/frames.gz", "");
  // Packs the first text over the empty file. The plain file is then rewritten and packed again
  // for ascp, so two archives of the same name hold different texts and the result shows which one
  // was unpacked.
  ASSERT_NE(0, hlvChilkatFileCompress(plain.c_str(), serverFile.c_str()));
  ASSERT_TRUE(writeTestFile(plain, "what ascp received"));
  fs::create_directories(ascpDir_ + "/ascp.received");
  // The tool copies what lies in ascp.received into the target folder, in the way a real download
  // would arrive.
  ASSERT_NE(0, hlvChilkatFileCompress(plain.c_str(), (ascpDir_ + "/ascp.received/frames.gz").c_str()));
  std::string target = folder("images");
  std::string uid = downUid(serverFile, target);
  ASSERT_EVENTUALLY(callbacksOf(uid) == 1);
  EXPECT_EQ(ZQV_UDM_STATE_COMPLETE, seen(uid).state);
  EXPECT_EQ("what ascp received", readTestFile(target + "/frames"));
  EXPECT_FALSE(fs::exists(target + "/frames.gz")) << "the received file was consumed";
  EXPECT_TRUE(fs::exists(serverFile)) << "the server's path is not the client's to unpack";
}

TEST_F(UdmExternal, AsperaWithoutItsConnectionFallsBack) {
  // The record gets Protocol 3 but no connection. The method gives up before it starts ascp, not
  // even for a measurement, and the stub moves the file.
  decorate([](HLV_CONTAINER*) {}, 3);
  std::string uid = upUid(file("out/plain.bin", "plain"));
  ASSERT_EVENTUALLY(callbacksOf(uid) == 1);
  EXPECT_EQ(ZQV_UDM_STATE_COMPLETE, seen(uid).state);
  EXPECT_FALSE(udmUploadedCopy(uid).empty());
  EXPECT_TRUE(readTestFile(ascpDir_ + "/ascp.calls").empty());
}

// --- FileCatalyst ----------------------------------------------------------

TEST_F(UdmExternal, FileCatalystUploadOfPackedContent) {
  decorate(
      [](HLV_CONTAINER* r) {
        // For this upload the placeholder becomes the bare file name, and the client adds
        // -localDir with its folder. A name with a space stays one argument, as the expected call
        // shows.
        hlvContainerSet(r, UDM_TRANSFER_FILE_CATALYST_ARGUMENTS, "-host fc.farm.test -file $(FC_LOCAL_PATH) -numClients 4");
        hlvContainerFlagSet2(r, UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_PACK_CONTENT);
      },
      2);
  // Both states end with a carriage return. The last one decides: 12.5% of 8000 bytes is 1000.
  ASSERT_TRUE(writeTestFile(javaDir_ + "/java.output", "progress 3.0%\rprogress 12.5%\r"));
  std::string source = file("out dir/scene 1.zip", std::string(8000, 'z'));
  std::string uid = upUid(source);
  ASSERT_EVENTUALLY(callbacksOf(uid) == 1);
  EXPECT_EQ(ZQV_UDM_STATE_COMPLETE, seen(uid).state);
  std::string folderPath = fs::path(source).parent_path();
  std::vector<std::string> calls = lines(readTestFile(javaDir_ + "/java.calls"));
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ("[-jar][" + udmTestEnv().configFolder + "/FileCatalyst/FileCatalystCL.jar][-host][fc.farm.test][-file]"
                "[scene 1.zip][-numClients][4][-localDir][" + folderPath + "]",
            calls[0]);
  EXPECT_TRUE(sent(uid, ZQV_UDM_COMMAND_PROGRESS));
  std::shared_ptr<HLV_CONTAINER> done = commandRecord(uid, ZQV_UDM_COMMAND_COMPLETE);
  ASSERT_NE(nullptr, done);
  // The record names the file below the target folder, not the folder alone as after an ascp
  // upload.
  EXPECT_EQ("\\\\farm\\in/scene 1.zip", udmText(done.get(), UDM_TRANSFER_TRANSFER_FILE));
  EXPECT_TRUE(contains(storedOutput(done.get()), "12.5%"));
  std::shared_ptr<HLV_CONTAINER> progress = commandRecord(uid, ZQV_UDM_COMMAND_PROGRESS);
  ASSERT_NE(nullptr, progress);
  EXPECT_EQ(1000u, hlvContainerGetUint64(progress.get(), UDM_TRANSFER_BYTES_TRANSFERRED)) << "12.5% of 8000";
}

TEST_F(UdmExternal, FileCatalystUploadFallsBackOnlyWithTheNativeFlag) {
  // Every run of the client fails, so the two rounds differ only in the flag.
  ASSERT_TRUE(writeTestFile(javaDir_ + "/java.exit", "3"));
  for (bool native : {false, true}) {
    SCOPED_TRACE(native);
    decorate(
        [native](HLV_CONTAINER* r) {
          hlvContainerSet(r, UDM_TRANSFER_FILE_CATALYST_ARGUMENTS, "-file $(FC_LOCAL_PATH)");
          if (native) hlvContainerFlagSet2(r, UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_NATIVE_FALLBACK);
        },
        2);
    std::string uid = upUid(file(native ? "out/n.bin" : "out/p.bin", "fc"));
    ASSERT_EVENTUALLY(callbacksOf(uid) == 1);
    EXPECT_EQ(native, !udmUploadedCopy(uid).empty());
    // With the flag, the failure is announced and the stub moves the file. Without it the upload
    // ends the way a cancelled one does, and no copy arrives.
    EXPECT_EQ(native, sent(uid, ZQV_UDM_COMMAND_FAILED));
    if (!native) {
      expectCancelled(uid);
      EXPECT_EQ("Upload error", seen(uid).deletionReason);
    }
  }
}

TEST_F(UdmExternal, FileCatalystFolderDownloadDropsNumClientsAndFallsBackOnFailure) {
  decorate(
      [](HLV_CONTAINER* r) {
        hlvContainerSet(r, UDM_TRANSFER_FILE_CATALYST_ARGUMENTS,
                        "-download $(FC_SERVER_PATH) -numClients 8 -to $(FC_LOCAL_PATH)");
        // Root and job folder together form the prefix that the client swaps for
        // /CLOUD_STORAGE/JOB_STORAGE: "E:\store\studio\jobs\J3\out" becomes
        // "/CLOUD_STORAGE/JOB_STORAGE/J3/out".
        hlvContainerSet(r, UDM_TRANSFER_CLOUD_ROOT_FOLDER, "E:\\store\\studio");
        hlvContainerSet(r, UDM_TRANSFER_CLOUD_JOB_FOLDER, "\\jobs");
      },
      2);
  // The failing client leaves the transfer to the stub, which fetches the file that udmServeFile
  // registers below.
  ASSERT_TRUE(writeTestFile(javaDir_ + "/java.exit", "1"));
  std::string target = folder("frames");
  std::string served = file("farm/out", "served bytes");
  // The farm's grant names the server's path (the Source Path) as Transfer File.
  const std::string serverPath = "E:\\store\\studio\\jobs\\J3\\out";
  udmServeFile(serverPath, served);
  std::string uid = downUid(serverPath, target);
  ASSERT_EVENTUALLY(callbacksOf(uid) == 1);
  EXPECT_EQ(ZQV_UDM_STATE_COMPLETE, seen(uid).state) << "the fallback fetched it";
  EXPECT_EQ("served bytes", readTestFile(target + "/out"));
  std::string calls = readTestFile(javaDir_ + "/java.calls");
  EXPECT_TRUE(contains(calls, "[-download][/CLOUD_STORAGE/JOB_STORAGE/J3/out/][-to][" + target +
                                  "][-remoteDir][/CLOUD_STORAGE/JOB_STORAGE/J3/out]"))
      << calls;
  // The option is dropped together with its value; leaving the 8 behind would make it a stray
  // argument.
  EXPECT_FALSE(contains(calls, "numClients")) << calls;
  EXPECT_TRUE(sent(uid, ZQV_UDM_COMMAND_FAILED));
}

// A hostile farm's template naming local files, or options the client does
// not know, never reaches the tool: the transfer goes the next way.
TEST_F(UdmExternal, FileCatalystTemplatesNamingLocalPathsOrUnknownOptionsAreRefused) {
  // The templates break one rule each: a fixed local file, a local folder of the farm's choice, an
  // unknown option, an option in place of a value, a port that is no number, a stray word, and a
  // missing value.
  const char* templates[] = {
      "-download $(FC_SERVER_PATH) -file /etc/passwd -localDir /root",
      "-download $(FC_SERVER_PATH) -to $(FC_LOCAL_PATH) -localDir /root",
      "-download $(FC_SERVER_PATH) -to $(FC_LOCAL_PATH) -exec rm",
      "-download $(FC_SERVER_PATH) -to $(FC_LOCAL_PATH) -host -file",
      "-download $(FC_SERVER_PATH) -to $(FC_LOCAL_PATH) -port 80x",
      "-download $(FC_SERVER_PATH) -to $(FC_LOCAL_PATH) stray",
      "-download $(FC_SERVER_PATH) -to",
  };
  int i = 0;
  for (const char* text : templates) {
    SCOPED_TRACE(text);
    decorate([text](HLV_CONTAINER* r) { hlvContainerSet(r, UDM_TRANSFER_FILE_CATALYST_ARGUMENTS, text); }, 2);
    std::string name = "t" + std::to_string(++i);
    std::string target = folder("refused/" + name);
    udmServeFile(name, file("farm/" + name, "served " + name));
    std::string uid = downUid(name, target);
    ASSERT_EVENTUALLY(callbacksOf(uid) == 1);
    EXPECT_EQ(ZQV_UDM_STATE_COMPLETE, seen(uid).state) << "the fallback fetched it";
    EXPECT_EQ("served " + name, readTestFile(target + "/" + name));
  }
  // Checked once after the loop: the calls file keeps growing, so a single start in any round
  // would leave text in it.
  EXPECT_TRUE(readTestFile(javaDir_ + "/java.calls").empty());
}

// --- FileCatalyst bandwidth test ----------------------------------------------

TEST_F(UdmExternal, FileCatalystBandwidthTestRunsBothTestsAndOneAtATime) {
  // The farm's handler and the test use the list from different threads, so both sides take the
  // lock.
  std::mutex mutex;
  std::vector<std::shared_ptr<HLV_CONTAINER>> reports;
  farm().on(TARVELON_MSG_TYPE_CLOUD_FILE_CATALYST_BANDWIDTH, [&](const TestFarmRequest& request) {
    HLV_CONTAINER* record = request.container();
    // The same message type serves two purposes. A value of 2 marks the results, which are kept;
    // any other request is answered with the arguments for the two runs.
    if (hlvContainerInternalGetUint(record, 0x10001) == 2) {
      std::lock_guard<std::mutex> lock(mutex);
      reports.push_back(hlvContainerMakeShared(record));
      return testFarmReplyStatus(1);
    }
    hlvContainerSet(record, 0x70004, "-mode upload -size 10");
    hlvContainerSet(record, 0x70005, "-mode download");
    return testFarmReplyRecord(record);
  });
  auto report = [&](size_t i) {
    std::lock_guard<std::mutex> lock(mutex);
    // Null until the report has arrived, which makes the function usable inside the wait below.
    return i < reports.size() ? reports[i] : nullptr;
  };
  auto asked = [&] { return farm().receivedCount(TARVELON_MSG_TYPE_CLOUD_FILE_CATALYST_BANDWIDTH); };
  struct {
    const char* output;  // nullptr: the client writes nothing
    const char* rate;    // nullptr: the slot stays unset
  } cases[] = {{"Rate: 12.5 mbps (avg 11 mbps)\n", "12.5 mbps"}, {"no figures here\n", "-"}, {nullptr, nullptr}};
  size_t i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(i);
    fs::remove(javaDir_ + "/java.calls");
    if (c.output)
      ASSERT_TRUE(writeTestFile(javaDir_ + "/java.output", c.output));
    else
      fs::remove(javaDir_ + "/java.output");
    // Holds the first test in its first run, so the second one is sure to overlap it.
    ASSERT_TRUE(writeTestFile(javaDir_ + "/java.hold", ""));
    size_t before = asked();
    zqvCloudStartFileCatalystThread(host(), port(), "artist");
    ASSERT_EVENTUALLY(!readTestFile(javaDir_ + "/java.calls").empty());
    // A second test meanwhile ends at once without a word to the server.
    HLV_CONTAINER* second = tarvelonContainerRequest();
    hlvContainerSet(second, 0x70027, host());
    hlvContainerSet(second, 0x10025, uint32_t{port()});
    // Runs on this thread, so it has returned when the count is checked. One request since before
    // is the first test's; a second would mean that the overlapping test had asked the server too.
    zqvCloudFileCatalystThread(second);
    EXPECT_EQ(before + 1, asked());
    fs::remove(javaDir_ + "/java.hold");
    // The report alone is not enough: the next round may only start when the client no longer
    // counts as busy, or its test would end at once.
    ASSERT_EVENTUALLY(report(i) != nullptr && !zqvCloudFileCatalystBusy());
    HLV_CONTAINER* r = report(i).get();
    EXPECT_EQ("artist", hlvContainerGetText(r, 0x70000));
    EXPECT_EQ(c.rate ? c.rate : "", hlvContainerGetText(r, 0x70006));
    EXPECT_EQ(c.rate ? c.rate : "", hlvContainerGetText(r, 0x70007));
    // An unset field and an empty text both read as "", so this check tells them apart.
    EXPECT_EQ(c.rate != nullptr, hlvContainerIsSet(r, 0x70006) != 0);
    std::vector<std::string> calls = lines(readTestFile(javaDir_ + "/java.calls"));
    // One run for each argument text. Both read the same prepared output, so the two rates above
    // are equal.
    ASSERT_EQ(2u, calls.size());
    EXPECT_TRUE(contains(calls[0], "[-mode][upload][-size][10]")) << calls[0];
    EXPECT_TRUE(contains(calls[1], "[-mode][download]")) << calls[1];
    ++i;
  }
}

// --- every tool and direction ------------------------------------------------

class UdmExternalEach : public UdmExternal {
 protected:
  struct Tool {
    uint32_t protocol;
    bool upload;
    std::string dir;  // the stand-in's folder
    std::string name;
  };
  std::vector<Tool> tools() {
    std::vector<Tool> all;
    // Uploads come first, then downloads, each with all three tools, which makes six combinations.
    for (bool up : {true, false}) {
      all.push_back({5, up, curlDir_, "curl"});
      all.push_back({3, up, ascpDir_, "ascp"});
      all.push_back({2, up, javaDir_, "java"});
    }
    return all;
  }
  // Sets up the farm for the tool's protocol; the tools differ in what they need, such as an
  // account, a connection or an argument template.
  void serveTool(const Tool& tool, const TestFarmFtpServer& ftp) {
    if (tool.protocol == 5) return ftpAccount(ftp, false);
    if (tool.protocol == 3) return decorate(asperaConnection, 3);
    decorate([](HLV_CONTAINER* r) { hlvContainerSet(r, UDM_TRANSFER_FILE_CATALYST_ARGUMENTS, "-file $(FC_LOCAL_PATH)"); },
             2);
  }
  // The index makes the name unique, so uids and files of different rounds stay apart. A download
  // also needs its content registered, since the fallback reads it.
  std::string start(const Tool& tool, int i) {
    std::string name = tool.name + std::to_string(i);
    if (tool.upload) return upUid(file("out/" + name, "bytes of " + name));
    std::string served = file("farm/" + name, "served " + name);
    udmServeFile(name, served);
    return downUid(name, folder("in/" + name));
  }
};

TEST_F(UdmExternalEach, ACancelEndsTheRunningToolAndTheTransfer) {
  TestFarmFtpServer ftp({{kFtpUser, kFtpPassword}}, false);
  ASSERT_TRUE(ftp.running());
  // No bandwidth test today: ascp's first call is the transfer.
  std::string marker = udmTestEnv().configFolder + "/settings/asper_run_today.dat";
  fs::create_directories(fs::path(marker).parent_path());
  ASSERT_TRUE(writeTestFile(marker, std::to_string(hlvTimeDayOfYear())));
  int i = 0;
  for (const Tool& tool : tools()) {
    SCOPED_TRACE(tool.name + (tool.upload ? " upload" : " download"));
    serveTool(tool, ftp);
    std::string calls = tool.dir + "/" + tool.name + ".calls", hold = tool.dir + "/" + tool.name + ".hold";
    // Removed for each round, because the upload and the download of a tool share the file and the
    // last check expects a single call.
    fs::remove(calls);
    ASSERT_TRUE(writeTestFile(hold, ""));
    std::string uid = start(tool, i++);
    cancelWhenRunning(uid, calls);
    ASSERT_EVENTUALLY(callbacksOf(uid) == 1);
    // The tool is released only after the callback, so it was the cancel that ended the transfer
    // and not the tool finishing by itself.
    fs::remove(hold);
    expectCancelled(uid);
    // Looks at the first error report of the record, whichever value its flag has, whereas
    // reportedCancelled would skip reports without the flag.
    bool flagged = udm().with([&](TestFarmUdmState& s) {
      for (const TestFarmUdmReport& r : s.reports)
        if (r.uid == uid && r.state == ZQV_UDM_STATE_ERROR) return r.cancelled;
      return false;
    });
    EXPECT_EQ(tool.upload, flagged) << "uploads report the cancel flag, downloads not";
    EXPECT_EQ(1u, lines(readTestFile(calls)).size()) << "the tool ran once";
  }
}

TEST_F(UdmExternalEach, AFailedDownloadFallsBackToTheServersSecondMethod) {
  TestFarmFtpServer ftp({{kFtpUser, kFtpPassword}}, false);
  ASSERT_TRUE(ftp.running());
  // Both settings stay in force for the whole loop; each tool reads just the file that bears its
  // own name.
  ASSERT_TRUE(writeTestFile(curlDir_ + "/curl.fail", "9"));
  ASSERT_TRUE(writeTestFile(javaDir_ + "/java.exit", "1"));
  int i = 0;
  for (const Tool& tool : tools()) {
    if (tool.upload) continue;
    SCOPED_TRACE(tool.name);
    serveTool(tool, ftp);
    // ascp retries without end: only a connection it cannot use fails it.
    if (tool.protocol == 3)
      decorate(
          [](HLV_CONTAINER* r) {
            asperaConnection(r);
            hlvContainerSet(r, UDM_TRANSFER_REMOTE_PATH, "/in");
            // The connection is taken out of the record, changed, stored back and freed, so the
            // rest of asperaConnection's values stay as they were.
            HLV_CONTAINER* connection = hlvContainerBinaryGetCon(r, UDM_TRANSFER_ASPERA_CONNECTION);
            // The leading dash makes the client refuse the user name, so ascp is not started and
            // the method fails at once.
            hlvContainerSet(connection, ZQV_ASPERA_USER, "-oevil");
            hlvContainerBinarySetCon(r, UDM_TRANSFER_ASPERA_CONNECTION, connection);
            hlvContainerFree(connection);
          },
          3);
    std::string uid = start(tool, i++);
    ASSERT_EVENTUALLY(callbacksOf(uid) == 1);
    EXPECT_EQ(ZQV_UDM_STATE_COMPLETE, seen(uid).state) << "the fallback fetched it";
    EXPECT_TRUE(sent(uid, ZQV_UDM_COMMAND_FAILED));
    std::shared_ptr<HLV_CONTAINER> failed = commandRecord(uid, ZQV_UDM_COMMAND_FAILED);
    ASSERT_NE(nullptr, failed);
    // The failed record must carry neither a finished flag nor counted bytes; the fallback would
    // otherwise begin with a transfer that looks partly or wholly done.
    EXPECT_EQ(0u, udmFlags(failed.get()) & (ZQV_UDM_FLAG_DONE | ZQV_UDM_FLAG_DONE_SENT));
    EXPECT_EQ(0u, hlvContainerGetUint64(failed.get(), UDM_TRANSFER_BYTES_TRANSFERRED));
  }
}
