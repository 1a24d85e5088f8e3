// Packet streams against the farm's UDM server: uploads in 337 packets,
// downloads in 338 packets written in number order, with the farm's
// scripted faults (a dropped connection, a stall, replies out of order,
// "done", "out of range" and replies without data).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/udm/udm_internal.h"
#include "cloudapi/udm/udm_stream.h"
#include "halvex/container/container.h"
#include "halvex/core/alloc.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "halvex/crypto/crypto.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/transfer/udm_packet.h"
#include "tests/cloudapi/udm/udm_test_env.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPassphrase = "farm passphrase";
constexpr uint32_t kMiB = 1048576;
constexpr uint32_t kUp = TARVELON_MSG_TYPE_CLOUD_UDM_FILE_UPLOAD;
constexpr uint32_t kDown = TARVELON_MSG_TYPE_CLOUD_UDM_FILE_DOWNLOAD;
// With both steps off, the source itself travels, so packet numbers follow directly from its size.
constexpr uint32_t kPlainFile = ZQV_UDM_OPTION_NO_ENCRYPT | ZQV_UDM_OPTION_NO_COMPRESS;

// Gives the list a free function of the type it expects, so clearing it also releases the lines.
void freeLine(void* line) { hlvFree(line); }

// A fixed seed gives the same bytes in every run. Such bytes hardly compress, so a packed file
// stays about as large as its source, and a packet written at the wrong place changes the content.
std::string randomBytes(size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator());
  return bytes;
}

}  // namespace

// Runs the real packet streams and collects the client's log lines, since some steps, such as
// queueing the packet numbers or the writer's waiting, can be seen only there.
class UdmStream : public UdmTest {
 protected:
  void SetUp() override {
    UdmTest::SetUp();
    zqvCloudUdmDeliveryReset();  // the real packet stream for Protocol 0 and 1
    // The watchdog compares whole-second stamps: its limit stays above a
    // second of real time under the test's time scale.
    hlvSettingOverride(HLV_SETTING_TARVELON_WATCHDOG_LIMIT_SECONDS, "1500");
    // One list for the process: threads of the client may still be writing
    // a line when a test ends.
    static HLV_LIST* lines = hlvListCreate(freeLine);
    lines_ = lines;
    // Lines of an earlier test would satisfy logged() for this one, so the shared list is emptied
    // before the log writes to it.
    hlvListClear(lines_);
    zqvCloudSetLogQueue(lines_);
  }
  void TearDown() override {
    // The base tears down first, while the log queue and the settings are still in place. Null
    // then takes each override back, so later tests do not inherit it.
    UdmTest::TearDown();
    zqvCloudSetLogQueue(nullptr);
    hlvSettingOverride(HLV_SETTING_TARVELON_WATCHDOG_LIMIT_SECONDS, nullptr);
    hlvSettingOverride(HLV_SETTING_PORT_UDM_STREAM, nullptr);
    hlvSettingOverride(HLV_SETTING_UDM_STREAM_PACKETS_MAX, nullptr);
    hlvSettingOverride(HLV_SETTING_UDM_STREAM_POLL_MS, nullptr);
  }

  // Whether a log line so far contains the text (lines are kept for later looks).
  bool logged(const std::string& text) {
    bool found = false;
    HLV_LIST_POS pos = nullptr;
    // Client threads may add lines at any time, so the list stays locked for the whole walk. If
    // the lock cannot be had, the text counts as not logged.
    if (!hlvListLock(lines_)) return false;
    while (auto* line = static_cast<const char*>(hlvListNext(lines_, &pos)))
      found = found || std::string(line).find(text) != std::string::npos;
    hlvListUnlock(lines_);
    return found;
  }

  // A download of a farm file served under the server path.
  std::string serveDownload(const std::string& serverPath, const std::string& bytes) {
    // The running number keeps the farm's local files apart, even when several server paths end in
    // the same name, as the "frames.bin" cases do.
    std::string local = file("farm/" + std::to_string(served_++), bytes);
    udm().with([&](TestFarmUdmState& s) { s.served[serverPath] = local; });
    return local;
  }

  // The path of the file the farm put together for the UID, or an empty string if nothing was
  // uploaded under it.
  std::string farmUpload(const std::string& uid) {
    return udm().with([&](TestFarmUdmState& s) {
      auto found = s.uploads.find(uid);
      return found == s.uploads.end() ? std::string() : found->second;
    });
  }

  // Returns copies in the order of arrival, so a test can go through them while the farm records
  // further packets.
  std::vector<TestFarmUdmPacketSeen> packetsOf(const std::string& uid) {
    return udm().with([&](TestFarmUdmState& s) {
      std::vector<TestFarmUdmPacketSeen> of;
      for (const TestFarmUdmPacketSeen& p : s.packets)
        if (p.uid == uid) of.push_back(p);
      return of;
    });
  }

  std::vector<uint32_t> statesReported(const std::string& uid) {
    return udm().with([&](TestFarmUdmState& s) { return s.statesOf(uid); });
  }

  // Whether the farm was told that state for the UID.
  bool reported(const std::string& uid, uint32_t state) {
    std::vector<uint32_t> states = statesReported(uid);
    return std::find(states.begin(), states.end(), state) != states.end();
  }

 protected:
  HLV_LIST* lines_ = nullptr;
  int served_ = 0;
};

TEST_F(UdmStream, FolderUploadTravelsPackedAndEncryptedIn337Packets) {
  std::string project = folder("project");
  std::string scene = randomBytes(2 * kMiB + 1000, 1);  // packs to more than one packet
  writeTestFile(project + "/scene.ma", scene);
  fs::create_directories(project + "/tex");
  writeTestFile(project + "/tex/wood.png", "wood");
  ASSERT_EQ(1u, upload(project));
  std::string uid = uidOf(project);
  ASSERT_EVENTUALLY(callbacksOf(uid) == 1);
  EXPECT_EQ(ZQV_UDM_STATE_COMPLETE, callbacks().back().state);

  std::vector<TestFarmUdmPacketSeen> packets = packetsOf(uid);
  // The scene alone holds 2 MiB and 1000 bytes that do not compress. At 1 MiB a packet, its
  // archive cannot fit into two.
  ASSERT_GE(packets.size(), 3u);
  for (size_t i = 0; i < packets.size(); ++i) {
    EXPECT_EQ(kUp, packets[i].type);
    // Numbers start at 0 and match the position of arrival, so a packet that was skipped, repeated
    // or sent out of turn would show here.
    EXPECT_EQ(i, packets[i].number) << "one stream sends in number order";
    EXPECT_TRUE(packets[i].text.ends_with(".tar.gz.enc")) << packets[i].text;
  }
  // The farm decrypts and unpacks what arrived: the source comes back.
  std::string received = farmUpload(uid), archive = received + ".tar.gz";
  EXPECT_EQ(fs::file_size(received), packets[0].user) << "each packet carries the file's size";
  ASSERT_TRUE(hlvDecryptFile(received.c_str(), archive.c_str(), kPassphrase));
  std::string unpacked = folder("unpacked");
  int code = 0;
  runTestCommand("tar -xzf '" + archive + "' -C '" + unpacked + "'", &code);
  ASSERT_EQ(0, code);
  EXPECT_EQ(scene, readTestFile(unpacked + "/scene.ma"));
  EXPECT_EQ("wood", readTestFile(unpacked + "/tex/wood.png"));
  EXPECT_TRUE(logged("Upload complete. Server decompressing data ...."));
}

TEST_F(UdmStream, FileOfWholeMebibytesQueuesOneNumberMoreAndCompletesOnTheFullPackets) {
  std::string bytes = randomBytes(2 * kMiB, 2);
  std::string source = file("frames.bin", bytes);
  ASSERT_EQ(1u, upload(source, kPlainFile));
  std::string uid = uidOf(source);
  ASSERT_EVENTUALLY(callbacksOf(uid) == 1);
  EXPECT_EQ(ZQV_UDM_STATE_COMPLETE, callbacks().back().state);
  // 2097152 / 1048576 is 2, and one more number is queued, which makes 3: numbers 0, 1 and 2.
  // Number 2 would begin exactly at the end of the file, so it has no bytes to send.
  EXPECT_TRUE(logged("Created '3' queueing packets. PcktSize: 1048576.  FileSize: 2097152"));
  EXPECT_EQ((std::vector<uint32_t>{0, 1}), udm().with([&](TestFarmUdmState& s) { return s.numbersOf(uid, kUp); }))
      << "the number beyond the file is never sent";
  EXPECT_FALSE(logged("Requeueing pktnum")) << "nor read as an empty packet";
  EXPECT_EQ(bytes, readTestFile(farmUpload(uid)));
  EXPECT_EQ(bytes, readTestFile(source)) << "the user's file stays";
}

TEST_F(UdmStream, UploadResendsAfterADroppedConnectionAndRecoversFromAStall) {
  struct Case {
    const char* name;
    TestFarmUdmStreamScript script;
  };
  // A position of 0 means that this fault is off, so each script holds one fault only, at the
  // second packet.
  TestFarmUdmStreamScript dropped, stalled;
  dropped.dropAt = 2;
  stalled.stallAt = 2;  // only the watchdog ends the wait for its answer
  for (const Case& c : {Case{"dropped", dropped}, Case{"stalled", stalled}}) {
    SCOPED_TRACE(c.name);
    udm().with([&](TestFarmUdmState& s) {
      s.script = c.script;
      // The farm counts packets across all transfers, so the position is moved by the packets seen
      // so far. After 5 packets, a drop at 2 becomes a drop at 7, the second packet of this
      // upload. A 0 stays 0, or the other fault would be switched on as well.
      s.script.dropAt += c.script.dropAt ? s.packetsSeen : 0;
      s.script.stallAt += c.script.stallAt ? s.packetsSeen : 0;
    });
    std::string bytes = randomBytes(3 * kMiB + 5, 3);
    std::string source = file(std::string(c.name) + ".bin", bytes);
    ASSERT_EQ(1u, upload(source, kPlainFile));
    std::string uid = uidOf(source);
    // The stalled case gets a longer wait, because nothing happens until the watchdog's limit has
    // passed.
    ASSERT_TRUE(waitUntil([&] { return callbacksOf(uid) == 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(ZQV_UDM_STATE_COMPLETE, callbacks().back().state);
    // 3 MiB and 5 bytes make four packets, 0 to 3. The fault hits the second, number 1, which
    // therefore appears twice, and before number 2.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 1, 2, 3}),
              udm().with([&](TestFarmUdmState& s) { return s.numbersOf(uid, kUp); }))
        << "the packet whose reply never came is sent again first";
    EXPECT_EQ(bytes, readTestFile(farmUpload(uid)));
  }
}

TEST_F(UdmStream, DownloadWritesInNumberOrderWhateverTheFarmAnswers) {
  struct Case {
    const char* name;
    bool swapPairs;
    uint64_t dropAt;
    uint32_t emptyReplies;
  };
  const Case cases[] = {
      {"in order", false, 0, 0},
      {"out of order", true, 0, 0},
      {"dropped", false, 2, 0},
      {"replies without data", false, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The position of the case in the array becomes part of the path and of the target's name, so
    // the four cases share neither a UID lookup nor a written file.
    std::string server = std::string("\\\\farm\\output\\") + std::to_string(&c - cases) + "\\frames.bin";
    std::string bytes = randomBytes(3 * kMiB, 4);  // exactly 3 MiB: 5 numbers queued
    serveDownload(server, bytes);
    udm().with([&](TestFarmUdmState& s) {
      // Starts from an empty script, so the fault of the previous case does not carry over into
      // this one.
      s.script = {};
      s.script.swapPairs = c.swapPairs;
      // Counted from the packets the farm has already seen, as positions run across all transfers;
      // 0 means that nothing is dropped.
      s.script.dropAt = c.dropAt ? s.packetsSeen + c.dropAt : 0;
      s.script.emptyReplies = c.emptyReplies;
    });
    std::string target = folder(std::string("target ") + std::to_string(&c - cases));
    ASSERT_EQ(1u, download(server, target));
    std::string uid = uidOf(server);
    ASSERT_EVENTUALLY(callbacksOf(uid) == 1);
    EXPECT_EQ(ZQV_UDM_STATE_COMPLETE, callbacks().back().state);
    EXPECT_EQ(bytes, readTestFile(target + "/frames.bin"));
    std::vector<TestFarmUdmPacketSeen> packets = packetsOf(uid);
    ASSERT_FALSE(packets.empty());
    // The last thing the farm receives for the UID is the message with the done flag, sent after
    // the requests for data.
    EXPECT_EQ(UDM_PACKET_FLAG_DONE, packets.back().flags) << "the farm hears that the client is done";
    std::vector<uint32_t> asked;
    for (const TestFarmUdmPacketSeen& p : packets) asked.push_back(p.number);
    // Numbers 3 and 4 lie beyond the file: asked once at most (out of
    // range, or the farm told that the client is done), never needed.
    EXPECT_GE(1, std::count(asked.begin(), asked.end(), 3u));
    EXPECT_GE(1, std::count(asked.begin(), asked.end(), 4u));
    if (c.dropAt) {
      // Number 0 is answered and the connection drops at the second request, number 1. Its data
      // never came, so it has to be asked for again.
      EXPECT_EQ(2, std::count(asked.begin(), asked.end(), 1u)) << "asked again after reconnecting";
    }
  }
  // Looked for after the loop: the lines of all four cases are kept, and it does not matter which
  // case wrote them.
  EXPECT_TRUE(logged("Wait after sort"));
  EXPECT_TRUE(logged("Download TRANSFER DONE"));
}

TEST_F(UdmStream, DownloadEndsWithoutSittingOutThePauseAfterTheNumberBeyondTheFile) {
  // A pause after an answer without data that would outlast the test's
  // wait: once the file is whole, the stream only has the end to tell.
  hlvSettingOverride(HLV_SETTING_UDM_STREAM_POLL_MS, "60000000");
  std::string server = "\\\\farm\\output\\whole.bin";
  // Two full packets, 0 and 1, hold the whole file. The request for number 2 gets the answer
  // without data that would start the long pause.
  std::string bytes = randomBytes(2 * kMiB, 5);  // number 2 is out of range
  serveDownload(server, bytes);
  std::string target = folder("target");
  ASSERT_EQ(1u, download(server, target));
  std::string uid = uidOf(server);
  ASSERT_EVENTUALLY(callbacksOf(uid) == 1);
  EXPECT_EQ(ZQV_UDM_STATE_COMPLETE, callbacks().back().state);
  EXPECT_EQ(bytes, readTestFile(target + "/whole.bin"));
}

TEST_F(UdmStream, SlowWriterKeepsThePacketListBounded) {
  // At most two received packets may wait for the writer. The pause below makes the writer the
  // slower side, so the limit really comes into play.
  hlvSettingOverride(HLV_SETTING_UDM_STREAM_PACKETS_MAX, "2");
  _zqvCloudUdmStreamSetWriterPause(5000);
  std::string server = "\\\\farm\\output\\slow-disk.bin";
  // Eight full packets and one of 9 bytes make nine writes, the number of log lines expected
  // below.
  std::string bytes = randomBytes(8 * kMiB + 9, 9);
  serveDownload(server, bytes);
  udm().with([](TestFarmUdmState& s) { s.script.swapPairs = true; });  // and out of order
  std::string target = folder("target");
  ASSERT_EQ(1u, download(server, target));
  std::string uid = uidOf(server);
  ASSERT_EVENTUALLY(callbacksOf(uid) == 1);
  // The overrides end in TearDown, but the pause is not a setting and is put back by hand.
  _zqvCloudUdmStreamSetWriterPause(0);
  EXPECT_EQ(ZQV_UDM_STATE_COMPLETE, callbacks().back().state);
  EXPECT_EQ(bytes, readTestFile(target + "/slow-disk.bin"));
  // The writer's lines tell how many packets waited after each write.
  unsigned most = 0, checks = 0;
  HLV_LIST_POS pos = nullptr;
  if (hlvListLock(lines_)) {
    while (auto* line = static_cast<const char*>(hlvListNext(lines_, &pos))) {
      std::string text = line;
      // The number begins 11 characters further on, the length of "QueueSize: ", and stoul stops
      // at the first character that is not a digit. Lines without this text or of another UID are
      // passed over.
      size_t at = text.find("QueueSize: ");
      if (text.find(uid) == std::string::npos || at == std::string::npos) continue;
      most = std::max(most, static_cast<unsigned>(std::stoul(text.substr(at + 11))));
      ++checks;
    }
    hlvListUnlock(lines_);
  }
  // Without this count the next check could pass for no reason: if no line matched, most would
  // stay 0.
  EXPECT_EQ(9u, checks);
  EXPECT_LE(most, 2u) << "the stream stops asking while the writer lags";
}

TEST_F(UdmStream, EncryptedArchiveUnpacksIntoTheTargetUnderARandomPrefix) {
  std::string work = folder("work");
  fs::create_directories(work + "/images");
  writeTestFile(work + "/images/a.exr", randomBytes(kMiB + 3, 5));
  int code = 0;
  runTestCommand("tar -czf '" + work + "/images.tar.gz' -C '" + work + "/images' .", &code);
  ASSERT_EQ(0, code);
  std::string encrypted = work + "/images.tar.gz.enc";
  ASSERT_TRUE(hlvEncryptFile((work + "/images.tar.gz").c_str(), encrypted.c_str(), kPassphrase));
  const std::string server = "\\\\farm\\output\\job-7\\images.tar.gz.enc";
  // The archive is already on disk, so its path is entered directly; serveDownload would write a
  // new file from bytes.
  udm().with([&](TestFarmUdmState& s) { s.served[server] = encrypted; });
  std::string target = folder("target");
  ASSERT_EQ(1u, download(server, target, ZQV_UDM_OPTION_UNTAR_TO_TARGET));
  std::string uid = uidOf(server);
  ASSERT_EVENTUALLY(callbacksOf(uid) == 1);
  EXPECT_EQ(ZQV_UDM_STATE_COMPLETE, callbacks().back().state);
  // With this option the archive's content lands in the target itself, so a.exr is expected there
  // and not in an "images" folder below it.
  EXPECT_EQ(readTestFile(work + "/images/a.exr"), readTestFile(target + "/a.exr"));
  std::vector<std::string> calls = kxdCalls();
  ASSERT_FALSE(calls.empty());
  // "[--unZip][<target>/<12 hexadecimal digits>-images.tar.gz]..."
  std::string prefix = "[--unZip][" + target + "/", line = calls.back();
  ASSERT_EQ(0u, line.rfind(prefix, 0)) << line;
  // The prefix was asserted first, so this start lies within the line and substr cannot throw.
  std::string random = line.substr(prefix.size(), 12);
  // npos means that no character falls outside 0-9 and A-F, so the random part is upper-case
  // hexadecimal throughout.
  EXPECT_EQ(std::string::npos, random.find_first_not_of("0123456789ABCDEF")) << line;
  EXPECT_EQ(0u, line.compare(prefix.size() + 12, 15, "-images.tar.gz]")) << line;
  EXPECT_TRUE(logged("Download SUCCESSFUL. Passing container onto decompression queue."));
}

TEST_F(UdmStream, HostileNamesAreRefusedAndNothingLandsOutside) {
  std::string outside = file("outside/keep.bin", "mine");
  std::string target = folder("target");
  // The link bears the name the download would get and leads out of the target. Opening it for
  // writing would replace "mine" in the outer file.
  fs::create_symlink(outside, target + "/linked.bin");
  // The first two end in "..", once with each kind of separator, and would name the target's
  // parent. The third meets the link made above.
  const std::string names[] = {"\\\\farm\\output\\..", "/farm/output/..", "\\\\farm\\output\\linked.bin"};
  for (const std::string& server : names) {
    SCOPED_TRACE(server);
    serveDownload(server, "hostile bytes");
    // Queueing still accepts such a path and returns 1; the refusal comes at delivery, as an error
    // state.
    ASSERT_EQ(1u, download(server, target));
    std::string uid = uidOf(server);
    ASSERT_EVENTUALLY(stateOf(uid) == ZQV_UDM_STATE_ERROR);
    // The farm must hear of the error exactly once, with no other state before or after it.
    ASSERT_EVENTUALLY(statesReported(uid) == std::vector<uint32_t>{ZQV_UDM_STATE_ERROR});
  }
  // The content shows that nothing was written through the link, and the next line that the link
  // was not replaced by a downloaded file either.
  EXPECT_EQ("mine", readTestFile(outside));
  EXPECT_TRUE(fs::is_symlink(target + "/linked.bin"));
  EXPECT_TRUE(logged("Download FAILED."));
}

TEST_F(UdmStream, CancelledDownloadFailsAndReportsError) {
  std::string server = "\\\\farm\\output\\slow.bin";
  serveDownload(server, randomBytes(6 * kMiB, 6));
  // Slow answers leave time to cancel while most of the six packets are still to come.
  udm().with([](TestFarmUdmState& s) { s.script.answerDelayMs = 50; });
  std::string target = folder("target");
  ASSERT_EQ(1u, download(server, target));
  std::string uid = uidOf(server);
  // Waits for the first request, so the cancel meets a running stream and not a record that is
  // still queued.
  ASSERT_EVENTUALLY(!packetsOf(uid).empty());
  // The cancel has to reach the live record in the list; a copy from recordOf would not be the one
  // the stream works with.
  udmWithListed(_zqvCloudUdmList(ZQV_UDM_DOWNLOAD), UDM_TRANSFER_UID, uid.c_str(),
                [](HLV_CONTAINER* r) { zqvCloudUdmCancelTransfer(r, "User request cancel"); });
  ASSERT_EVENTUALLY(reported(uid, ZQV_UDM_STATE_ERROR));
  EXPECT_TRUE(logged("Download FAILED."));
  ASSERT_EVENTUALLY(callbacksOf(uid) == 1);
  // The whole file needs six requests, 0 to 5. Fewer than six, the done message included, mean
  // that the stream gave up before the end.
  EXPECT_LT(packetsOf(uid).size(), 6u) << "the stream stops asking";
}

TEST_F(UdmStream, DownloadThatTheFarmCallsDoneEarlyFailsCleanly) {
  std::string server = "\\\\farm\\output\\short.bin";
  serveDownload(server, randomBytes(3 * kMiB, 7));
  // The farm says "done" while part of the 3 MiB is still missing. The client must compare this
  // with the size it expects and not take the word for success.
  udm().with([](TestFarmUdmState& s) { s.script.doneFrom = 1; });
  std::string target = folder("target");
  ASSERT_EQ(1u, download(server, target));
  std::string uid = uidOf(server);
  ASSERT_EVENTUALLY(reported(uid, ZQV_UDM_STATE_ERROR));
  // Checked after the farm has been told, so the error is final in the record too, and a callback
  // by now would be a wrong one.
  EXPECT_EQ(ZQV_UDM_STATE_ERROR, stateOf(uid));
  EXPECT_EQ(0u, callbacksOf(uid)) << "never reported as done";
}

TEST_F(UdmStream, UploadWhoseSourceCannotBeOpenedEndsInError) {
  // Holding admissions stops the upload between ready and delivery. That is the moment at which
  // the file must vanish: earlier, the state would never become ready; later, it might already be
  // open.
  udm().with([](TestFarmUdmState& s) { s.holdAdmissions = true; });
  std::string source = file("vanishing.bin", "bytes");
  ASSERT_EQ(1u, upload(source, kPlainFile));
  std::string uid = uidOf(source);
  ASSERT_EVENTUALLY(stateOf(uid) == ZQV_UDM_STATE_UPLOAD_READY);
  fs::remove(source);
  udm().with([](TestFarmUdmState& s) { s.holdAdmissions = false; });
  ASSERT_EVENTUALLY(stateOf(uid) == ZQV_UDM_STATE_ERROR);
  ASSERT_EVENTUALLY(reported(uid, ZQV_UDM_STATE_ERROR));
  EXPECT_TRUE(logged("Error opening '" + source + "' !!!"));
  // The failure to open comes before any packet, so the farm never receives a part of the file.
  EXPECT_TRUE(packetsOf(uid).empty());
}

TEST_F(UdmStream, ProtocolOneUsesTheStreamPortWhateverTheRecordsPort) {
  TestFarmTlsServer streamPort;
  ASSERT_TRUE(streamPort.running());
  // Only the packets move to the second server. Registration and admission still go to the farm's
  // own port, so the client talks to both.
  udm().servePackets(streamPort);
  // The client trusts both farms' authorities.
  std::string both = file("both-ca.pem", readTestFile(farm().caFile()) + readTestFile(streamPort.caFile()));
  hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, both.c_str());
  hlvSettingOverride(HLV_SETTING_PORT_UDM_STREAM, std::to_string(streamPort.port()).c_str());
  udm().with([](TestFarmUdmState& s) { s.protocol = 1; });
  std::string bytes = randomBytes(kMiB + 17, 8);
  std::string source = file("p1.bin", bytes);
  ASSERT_EQ(1u, upload(source, kPlainFile));
  std::string uid = uidOf(source);
  ASSERT_EVENTUALLY(callbacksOf(uid) == 1);
  EXPECT_EQ(ZQV_UDM_STATE_COMPLETE, callbacks().back().state);
  EXPECT_EQ(bytes, readTestFile(farmUpload(uid)));
  // The content alone would not show which port was used; a connection here proves that the stream
  // port was.
  EXPECT_GE(streamPort.connectionCount(), 1u);
  streamPort.stop();
}

TEST_F(UdmStream, ProtocolFourMovesNothingButKeepsTheBookkeeping) {
  udm().with([](TestFarmUdmState& s) {
    s.protocol = 4;
    s.maxUserTransfers = 1;  // the second runs only after the first's bookkeeping
  });
  HLV_CONTAINER* before = zqvCloudUdmClientStats();
  std::string first = file("one.bin", "one"), second = file("two.bin", "two");
  ASSERT_EQ(1u, upload(first, kPlainFile));
  ASSERT_EQ(1u, upload(second, kPlainFile));
  std::string a = uidOf(first), b = uidOf(second);
  // With this protocol nothing is delivered, and both records end in error.
  ASSERT_EVENTUALLY(stateOf(a) == ZQV_UDM_STATE_ERROR && stateOf(b) == ZQV_UDM_STATE_ERROR);
  // The count is kept at the thread's end, just after the state is written.
  const uint32_t counted = hlvContainerInternalGetUint(before, 0x10000);
  hlvContainerFree(before);
  // Fetches and frees a new snapshot for every look, because one taken earlier does not follow the
  // counter.
  auto countNow = [] {
    HLV_CONTAINER* stats = zqvCloudUdmClientStats();
    uint32_t now = hlvContainerInternalGetUint(stats, 0x10000);
    hlvContainerFree(stats);
    return now;
  };
  EXPECT_EVENTUALLY(countNow() == counted + 2);
  // The wait above ends as soon as the sum fits. This second look catches a transfer that is
  // counted again straight after.
  EXPECT_EQ(counted + 2, countNow()) << "no further count";
  EXPECT_TRUE(packetsOf(a).empty() && packetsOf(b).empty());
}
