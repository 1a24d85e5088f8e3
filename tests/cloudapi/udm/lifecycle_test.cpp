// A transfer's whole life against the farm's UDM server with stub delivery:
// queued, staged, registered, packed and encrypted (uploads), admitted,
// delivered, unpacked (downloads), called back once, freed later.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cloudapi/udm/udm_internal.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "halvex/crypto/crypto.h"
#include "halvex/kit/chilkat/compress.h"
#include "tests/cloudapi/udm/udm_test_env.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;

namespace {

// Both directions depend on this value: servedImages encrypts the farm's archive with it, the
// upload checks decrypt with it, and the last test finds the same text in the live record. A value
// that differs from the one the client is given would break all three.
constexpr const char* kPassphrase = "farm passphrase";

// The farm's ".tar.gz.enc" of a folder holding two images.
std::string servedImages(const std::string& work) {
  fs::create_directories(work + "/images/sub");
  EXPECT_TRUE(writeTestFile(work + "/images/a.exr", "frame a"));
  writeTestFile(work + "/images/sub/b.exr", "frame b");
  int code = 0;
  // Packing "." from within images keeps the folder's own name out of the archive. The "/images"
  // that later appears under the target therefore comes from the client's output folder, not from
  // the archive.
  runTestCommand("tar -czf '" + work + "/images.tar.gz' -C '" + work + "/images' .", &code);
  EXPECT_EQ(0, code);
  std::string encrypted = work + "/images.tar.gz.enc";
  EXPECT_TRUE(hlvEncryptFile((work + "/images.tar.gz").c_str(), encrypted.c_str(), kPassphrase));
  return encrypted;
}

// Looks at the top level of the temp folder only, by name. An empty result is what the test wants
// once both records are gone.
std::vector<std::string> tempFiles() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(udmTestEnv().tempFolder))
    names.push_back(entry.path().filename().string());
  return names;
}

}  // namespace

class UdmLifeCycle : public UdmTest {};

TEST_F(UdmLifeCycle, UploadAndDownloadGoTheWholeWayAndCallBackOnce) {
  // Records of earlier tests may still wait to be freed. Starting from 0 makes the later wait for
  // 0 speak about this test's two transfers alone.
  ASSERT_TRUE(waitUntil([] { return _zqvCloudUdmDelayFreeCount() == 0; }));
  // The counters run on for the whole process, so the test keeps this snapshot and compares
  // differences at the end instead of absolute values.
  HLV_CONTAINER* before = zqvCloudUdmClientStats();
  std::string content(100000, 'x');
  std::string source = file("scene/shot.ma", content);
  std::string work = folder("farm");
  const std::string serverImages = "\\\\farm\\output\\job-1\\images";
  udmServeFile(serverImages, servedImages(work));
  // A target with blanks and quotes reaches kxd as one argument.
  std::string target = folder("out dir 'q'");

  ASSERT_EQ(1u, upload(source));
  ASSERT_EQ(1u, download(serverImages, target));
  std::string up = uidOf(source), down = uidOf(serverImages);
  ASSERT_FALSE(up.empty());
  ASSERT_FALSE(down.empty());

  ASSERT_EVENTUALLY(callbacksOf(up) == 1 && callbacksOf(down) == 1);
  udm().with([&](TestFarmUdmState& s) {
    EXPECT_EQ(1u, s.registrationsOf(up));
    EXPECT_EQ(1u, s.registrationsOf(down));
    // Waiting for packing, packing, encrypting, ready with the size of what travels.
    std::vector<uint32_t> expected = {1, 2, 3, 4};
    EXPECT_EQ(expected, s.statesOf(up));
    EXPECT_TRUE(s.statesOf(down).empty());
    // Each comparison adds 0 or 1, so the sums count the entries that carry the UID together with
    // its own direction. An entry with the wrong direction would leave its sum at 0.
    size_t upAsked = 0, downAsked = 0;
    for (const TestFarmUdmAsked& a : s.asked) {
      upAsked += a.uid == up && !a.download;
      downAsked += a.uid == down && a.download;
    }
    EXPECT_EQ(1u, upAsked);
    EXPECT_EQ(1u, downAsked);
  });
  // The two transfers run side by side and may call back in either order, so the expected user
  // value and text are picked by UID: 7 and "upload text" for the upload, 9 and an empty text for
  // the download.
  for (const CallbackSeen& seen : callbacks()) {
    EXPECT_EQ(this, seen.argument);
    EXPECT_EQ(20u, seen.state);
    EXPECT_EQ(seen.uid == up ? 7u : 9u, seen.userValue);
    EXPECT_EQ(seen.uid == up ? "upload text" : "", seen.userText);
  }

  // The farm gets the file back with its passphrase, then the chunked compression.
  std::string copy = udmUploadedCopy(up);
  // An empty path means that the farm holds no copy; stopping here keeps the decryption below from
  // working on a bare ".gz" name.
  ASSERT_FALSE(copy.empty());
  std::string plain = copy + ".gz", restored = copy + ".restored";
  ASSERT_TRUE(hlvDecryptFile(copy.c_str(), plain.c_str(), kPassphrase));
  ASSERT_TRUE(hlvChilkatFileDecompress(plain.c_str(), restored.c_str()));
  EXPECT_EQ(content, readTestFile(restored));
  EXPECT_EQ(content, readTestFile(source)) << "the user's file stays";

  // The download was decrypted and unpacked into a folder of the server's name.
  EXPECT_EQ("frame a", readTestFile(target + "/images/a.exr"));
  EXPECT_EQ("frame b", readTestFile(target + "/images/sub/b.exr"));
  EXPECT_FALSE(fs::exists(target + "/images.tar.gz.enc"));
  EXPECT_FALSE(fs::exists(target + "/images.tar.gz"));
  // Each line shows one kxd run with every argument in its own brackets. Had the target been split
  // at a blank, "out", "dir" and "'q'" would stand in separate brackets and the comparison would
  // fail.
  std::vector<std::string> calls = kxdCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ("[--unZip][" + target + "/images.tar.gz][--outputFolder][" +
                target + "/images]",
            calls.back());

  // Off the lists at once; freed no sooner than 120 s later.
  ASSERT_EVENTUALLY(!listed(up) && !listed(down));
  // This has to come after the wait above: while a record is still listed, its packed or encrypted
  // file may rightly exist.
  EXPECT_TRUE(tempFiles().empty()) << "the packed and encrypted files go with the record";
  ASSERT_EVENTUALLY(_zqvCloudUdmDelayFreeCount() == 0);
  // The tick is read after the count has reached 0, so it lies at or after the real moment of
  // freeing. hlvScaleMs shortens the 120 s to the test's time scale, as it does for the client's
  // own waits.
  uint64_t freedMs = hlvTickMs64();
  for (const CallbackSeen& seen : callbacks()) EXPECT_GE(freedMs - seen.atMs, hlvScaleMs(120000));

  HLV_CONTAINER* after = zqvCloudUdmClientStats();
  EXPECT_EQ(hlvContainerInternalGetUint(before, 0x10000) + 1, hlvContainerInternalGetUint(after, 0x10000));
  EXPECT_EQ(hlvContainerInternalGetUint(before, 0x10001) + 1, hlvContainerInternalGetUint(after, 0x10001));
  // The byte counter grows by the size of the encrypted archive, that is by what travelled, not by
  // the size of the two unpacked images.
  EXPECT_EQ(hlvContainerGetUint64(before, 0xA0005) + fs::file_size(work + "/images.tar.gz.enc"),
            hlvContainerGetUint64(after, 0xA0005));
  hlvContainerFree(before);
  hlvContainerFree(after);
}

TEST_F(UdmLifeCycle, FolderIsPackedByKxdAndOptionsSkipTheSteps) {
  std::string project = folder("project");
  writeTestFile(project + "/scene.ma", "scene");
  std::string zipped = file("already.zip", "zip bytes");
  std::string plain = file("plain.txt", "plain bytes");
  ASSERT_EQ(1u, upload(project));
  ASSERT_EQ(1u, upload(zipped));
  ASSERT_EQ(1u, upload(plain, ZQV_UDM_OPTION_NO_ENCRYPT | ZQV_UDM_OPTION_NO_COMPRESS));
  std::string folderUid = uidOf(project), zipUid = uidOf(zipped), plainUid = uidOf(plain);
  ASSERT_EVENTUALLY(callbacksOf(folderUid) && callbacksOf(zipUid) && callbacksOf(plainUid));
  udm().with([&](TestFarmUdmState& s) {
    // Every step that is left out also leaves out its state. The folder is packed (2) and
    // encrypted (3), the zip is only encrypted, and the plain file with both options goes from
    // waiting (1) straight to ready (4).
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4}), s.statesOf(folderUid));
    EXPECT_EQ((std::vector<uint32_t>{1, 3, 4}), s.statesOf(zipUid)) << "a zip is not compressed again";
    EXPECT_EQ((std::vector<uint32_t>{1, 4}), s.statesOf(plainUid));
  });
  // The folder travelled as kxd's archive, encrypted.
  std::string archive = udmUploadedCopy(folderUid) + ".tar.gz";
  ASSERT_TRUE(hlvDecryptFile(udmUploadedCopy(folderUid).c_str(), archive.c_str(), kPassphrase));
  std::string unpacked = folder("unpacked");
  int code = 0;
  runTestCommand("tar -xzf '" + archive + "' -C '" + unpacked + "'", &code);
  EXPECT_EQ(0, code);
  EXPECT_EQ("scene", readTestFile(unpacked + "/scene.ma"));
  // All calls are searched, since three uploads run at once and the order of their steps is not
  // fixed. Only the start of the line is compared, because the part of the archive's name after
  // "CCMP-" is not known here.
  bool packed = false;
  for (const std::string& line : kxdCalls())
    packed = packed || line.rfind("[--zip][" + project + "][--outputFile][" +
                                      udmTestEnv().tempFolder + "/CCMP-",
                                  0) == 0;
  EXPECT_TRUE(packed);
  // The plain file itself travelled and is still there.
  EXPECT_EQ("plain bytes", readTestFile(udmUploadedCopy(plainUid)));
  EXPECT_EQ("plain bytes", readTestFile(plain));
}

TEST_F(UdmLifeCycle, DisplayCopiesLeaveTheSecretsOut) {
  udm().with([](TestFarmUdmState& s) { s.maxUserTransfers = 0; });  // nothing is admitted
  std::string source = file("a.txt", "a");
  ASSERT_EQ(1u, upload(source));
  std::string uid = uidOf(source);
  // With no transfer admitted, the upload stops at this state and stays on its list, which gives
  // the test a live record to change and to copy.
  ASSERT_EVENTUALLY(stateOf(uid) == ZQV_UDM_STATE_UPLOAD_READY);
  // The password is written into the live record first. Without that, its absence from the copies
  // below would prove nothing, as it might never have been set.
  udmWithListed(_zqvCloudUdmList(ZQV_UDM_UPLOAD), UDM_TRANSFER_UID, uid.c_str(), [](HLV_CONTAINER* r) {
    hlvContainerSet(r, UDM_TRANSFER_FTP_PASSWORD, "ftp secret");
    EXPECT_EQ(kPassphrase, udmText(r, UDM_TRANSFER_TRANSFER_PASSPHRASE)) << "the live record keeps it";
  });
  // Two ways to a display copy are compared: the whole list and the lookup by UID. fromList points
  // into uploads and goes with it, while fromKey is a copy of its own and needs its own free.
  HLV_LIST* uploads = zqvCloudUdmClientUploadList();
  HLV_CONTAINER* fromList = hlvContainerListFindStr(uploads, UDM_TRANSFER_UID, uid.c_str(), 0);
  HLV_CONTAINER* fromKey = recordOf(uid);
  for (HLV_CONTAINER* copy : {fromList, fromKey}) {
    ASSERT_NE(nullptr, copy);
    // A source path that is present shows that the copy is a filled record, so the two missing
    // fields were left out on purpose and not lost with everything else.
    EXPECT_EQ(source, udmText(copy, UDM_TRANSFER_SOURCE_PATH));
    EXPECT_FALSE(hlvContainerIsSet(copy, UDM_TRANSFER_TRANSFER_PASSPHRASE));
    EXPECT_FALSE(hlvContainerIsSet(copy, UDM_TRANSFER_FTP_PASSWORD));
  }
  hlvContainerListDestroy(uploads);
  hlvContainerFree(fromKey);
}
