// Packing and unpacking that fail: every result is checked, the file is
// kept, the record ends in State 19 and the server hears 19.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/events.h"
#include "cloudapi/udm/udm_internal.h"
#include "halvex/container/container.h"
#include "halvex/core/list.h"
#include "halvex/crypto/crypto.h"
#include "tests/cloudapi/udm/udm_test_env.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;

class UdmFailures : public UdmTest {
 protected:
  // A served archive of one file, encrypted with the passphrase when given.
  std::string archive(const std::string& name, const char* passphrase) {
    std::string work = folder("work-" + name);
    file("work-" + name + "/content/frame.exr", "frame");
    std::string tgz = work + "/" + name + ".tar.gz";
    int code = 0;
    runTestCommand("tar -czf '" + tgz + "' -C '" + work + "/content' .", &code);
    EXPECT_EQ(0, code);
    if (!passphrase) return tgz;
    EXPECT_TRUE(hlvEncryptFile(tgz.c_str(), (tgz + ".enc").c_str(), passphrase));
    return tgz + ".enc";
  }

  // Waits for the download's end; its final state.
  uint32_t downloadEnds(const std::string& serverPath, const std::string& served, const std::string& target,
                        uint32_t options = 0) {
    udmServeFile(serverPath, served);
    EXPECT_EQ(1u, download(serverPath, target, options));
    std::string uid = uidOf(serverPath);
    uint32_t state = 0;
    EXPECT_TRUE(waitUntil([&] {
      state = stateOf(uid);
      return state == ZQV_UDM_STATE_ERROR || callbacksOf(uid) == 1;
    }));
    return callbacksOf(uid) ? ZQV_UDM_STATE_COMPLETE : state;
  }

  std::vector<uint32_t> reported(const std::string& serverPath) {
    std::string uid = uidOf(serverPath);
    return udm().with([&](TestFarmUdmState& s) { return s.statesOf(uid); });
  }
};

TEST_F(UdmFailures, FailedUnpackingKeepsTheReceivedFile) {
  struct Case {
    const char* name;
    const char* serverPath;
    const char* passphrase;  // of the served file; the farm's is "farm passphrase"
    int kxdExit;
    const char* kept;  // the file left in the target
  };
  const Case cases[] = {
      {"wrong passphrase", "\\\\farm\\out\\wrong", "another passphrase", 0, "wrong.tar.gz.enc"},
      {"kxd fails", "\\\\farm\\out\\failing", nullptr, 3, "failing.tar.gz"},
      {"kxd fails after decryption", "\\\\farm\\out\\late", "farm passphrase", 4, "late.tar.gz"},
      // A server name that would leave the folder is refused before kxd runs.
      {"server name escapes", "\\\\farm\\out\\..", "farm passphrase", 0, "escape.tar.gz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = fs::path(c.kept).stem().stem().string();
    if (fs::path(c.kept).extension() == ".enc") name = fs::path(c.kept).stem().stem().stem().string();
    std::string served = archive(name, c.passphrase);
    std::string target = folder(std::string("target ") + c.name);
    kxdFail(c.kxdExit);
    size_t callsBefore = kxdCalls().size();
    EXPECT_EQ(ZQV_UDM_STATE_ERROR, downloadEnds(c.serverPath, served, target));
    kxdFail(0);
    EXPECT_TRUE(fs::exists(target + "/" + c.kept)) << "the received file stays";
    EXPECT_FALSE(fs::exists(target + "/frame.exr"));
    ASSERT_EVENTUALLY(!reported(c.serverPath).empty());
    EXPECT_EQ(19u, reported(c.serverPath).back());
    if (std::string(c.name) == "server name escapes") {
      EXPECT_EQ(callsBefore, kxdCalls().size()) << "kxd never ran";
      EXPECT_FALSE(fs::exists(fs::path(target).parent_path() / "frame.exr"));
    }
  }
}

TEST_F(UdmFailures, FailedPackingKeepsTheSourceAndReportsTheError) {
  std::string project = folder("project");
  writeTestFile(project + "/scene.ma", "scene");
  for (HLV_CONTAINER* event = nullptr; (event = static_cast<HLV_CONTAINER*>(hlvListPopHead(zqvCloudGetEventList())));)
    hlvContainerFree(event);
  kxdFail(5);
  ASSERT_EQ(1u, upload(project));
  std::string uid = uidOf(project);
  std::vector<uint32_t> expected = {1, 2, 19};
  ASSERT_EVENTUALLY(udm().with([&](TestFarmUdmState& s) { return s.statesOf(uid); }) == expected);
  kxdFail(0);
  HLV_CONTAINER* r = recordOf(uid);
  EXPECT_EQ(project, udmText(r, UDM_TRANSFER_TRANSFER_FILE));
  EXPECT_EQ(29u, hlvContainerInternalGetUint(r, UDM_TRANSFER_LAST_STATUS));
  EXPECT_FALSE(udmHas(r, ZQV_UDM_FLAG_DELETE)) << "a failure is not a cancellation";
  hlvContainerFree(r);
  EXPECT_EQ("scene", readTestFile(project + "/scene.ma"));
  EXPECT_TRUE(fs::is_empty(udmTestEnv().tempFolder)) << "no half-written archive is left";
  bool told = false;
  while (auto* event = static_cast<HLV_CONTAINER*>(hlvListPopHead(zqvCloudGetEventList()))) {
    told = told || (hlvContainerInternalGetUint(event, CLOUD_APP_EVENT_TYPE) == 6 &&
                    hlvContainerGetText(event, CLOUD_APP_EVENT_SOURCE) == "Compressing Failure");
    hlvContainerFree(event);
  }
  EXPECT_TRUE(told);
  EXPECT_TRUE(udm().with([](TestFarmUdmState& s) { return s.asked.empty(); })) << "a failed upload is not offered";
}

TEST_F(UdmFailures, PackFilesUnpackWithTheRecordsUidAsOneArgument) {
  struct Case {
    uint32_t options;
    const char* misc;
  };
  for (const Case& c : {Case{ZQV_UDM_OPTION_UNTAR_TO_TARGET, "2"}, Case{0, "3"}}) {
    SCOPED_TRACE(c.misc);
    std::string work = folder(std::string("pack") + c.misc);
    file(std::string("pack") + c.misc + "/in/frame.exr", "frame");
    int code = 0;
    runTestCommand("tar -cf '" + work + "/frames.pack' -C '" + work + "/in' .", &code);
    ASSERT_EQ(0, code);
    std::string target = folder(std::string("unpacked ") + c.misc);
    std::string serverPath = std::string("\\\\farm\\frames") + c.misc;
    EXPECT_EQ(ZQV_UDM_STATE_COMPLETE, downloadEnds(serverPath, work + "/frames.pack", target, c.options));
    EXPECT_EQ("frame", readTestFile(target + "/frame.exr"));
    EXPECT_FALSE(fs::exists(target + "/frames.pack"));
    std::string uid;
    for (const CallbackSeen& seen : callbacks()) uid = seen.uid;
    EXPECT_EQ("[--unPack][" + target + "/frames.pack][--outputFolder][" +
                  target + "][--username][" + uid + "][--miscValue][" + c.misc + "]",
              kxdCalls().back());
  }
}
