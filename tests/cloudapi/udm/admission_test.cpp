// Admission by the server: back-off, a grant of another record, a drop
// order, the server's limit, and a Protocol without a delivery method.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloudapi/udm/udm_internal.h"
#include "halvex/container/container.h"
#include "halvex/core/clock.h"
#include "tests/cloudapi/udm/udm_test_env.h"
#include "tests/support/wait.h"

namespace {

// Returns a copy made inside with(), so a test can go on reading it while the farm records more.
// The order of asking is kept, which the back-off test needs to compare times by index.
std::vector<TestFarmUdmAsked> askedFor(TestFarmUdm& udm, const std::string& uid) {
  return udm.with([&](TestFarmUdmState& s) {
    std::vector<TestFarmUdmAsked> asked;
    for (const TestFarmUdmAsked& a : s.asked)
      if (a.uid == uid) asked.push_back(a);
    return asked;
  });
}

}  // namespace

class UdmAdmission : public UdmTest {
 protected:
  // Queues uploads of small files that wait, ready, until the farm lets
  // admissions through.
  std::vector<std::string> readyUploads(const std::vector<std::string>& names) {
    // Admissions are held before the first upload is queued. A test can then script its answers in
    // s.admissions and call release(), knowing that no record was admitted before the script was
    // in place.
    udm().with([](TestFarmUdmState& s) { s.holdAdmissions = true; });
    std::vector<std::string> uids;
    for (const std::string& name : names) {
      std::string source = file(name, name);
      EXPECT_EQ(1u, upload(source, ZQV_UDM_OPTION_NO_ENCRYPT | ZQV_UDM_OPTION_NO_COMPRESS));
      uids.push_back(uidOf(source));
    }
    // Waiting starts after all are queued, so that on return every upload is a candidate at the
    // same time.
    for (const std::string& uid : uids) EXPECT_EVENTUALLY(stateOf(uid) == ZQV_UDM_STATE_UPLOAD_READY);
    return uids;
  }
  void release() {
    udm().with([](TestFarmUdmState& s) { s.holdAdmissions = false; });
  }
};

// The first part checks how long a refused upload waits, the second that a download does not wait
// with it.
TEST_F(UdmAdmission, BackOffHoldsThatDirectionOnly) {
  std::vector<std::string> uids = readyUploads({"a"});
  udm().with([](TestFarmUdmState& s) {
    s.admissions.push_back({TestFarmUdmAdmission::kNo, "", 0, 3});    // asked again on the next pass
    s.admissions.push_back({TestFarmUdmAdmission::kNo, "", 300, 1});  // 300 s before the next
  });
  release();
  ASSERT_EVENTUALLY(callbacksOf(uids[0]) == 1);
  std::vector<TestFarmUdmAsked> asked = askedFor(udm(), uids[0]);
  // Two scripted refusals and then the grant that follows once the script is used up.
  ASSERT_EQ(3u, asked.size());
  // asked[1] received the refusal with 300 s, so the wait lies between it and asked[2]. hlvScaleMs
  // turns the 300000 ms into the test's own time scale.
  EXPECT_GE(asked[2].atMs - asked[1].atMs, hlvScaleMs(300000));

  // While uploads wait out an hour's back-off a download is admitted: the
  // hour outlasts any delivery here, so the upload is asked no more meanwhile.
  std::vector<std::string> held = readyUploads({"held"});
  udm().with([](TestFarmUdmState& s) { s.admissions.push_back({TestFarmUdmAdmission::kNo, "", 3600, 1}); });
  release();
  // The upload has to use up the scripted refusal before the download is queued; otherwise the
  // download could be the one that receives it.
  ASSERT_EVENTUALLY(askedFor(udm(), held[0]).size() == 1);
  std::string work = folder("w");
  std::string served = file("served.bin", "bytes");
  udmServeFile("\\\\farm\\served.bin", served);
  ASSERT_EQ(1u, download("\\\\farm\\served.bin", work));
  std::string down = uidOf("\\\\farm\\served.bin");
  ASSERT_EVENTUALLY(callbacksOf(down) == 1);
  EXPECT_EQ(1u, askedFor(udm(), held[0]).size()) << "uploads still wait";
  EXPECT_EQ(0u, callbacksOf(held[0]));
}

TEST_F(UdmAdmission, AGrantOfAnotherRecordStartsThatOne) {
  std::vector<std::string> uids = readyUploads({"first", "second"});
  // The uid stays empty because the farm picks the other record itself; two uploads are ready, so
  // there is one to pick.
  udm().with([](TestFarmUdmState& s) { s.admissions.push_back({TestFarmUdmAdmission::kGrantAnother, ""}); });
  release();
  ASSERT_EVENTUALLY(callbacksOf(uids[0]) == 1 && callbacksOf(uids[1]) == 1);
  std::vector<CallbackSeen> seen = callbacks();
  ASSERT_EQ(2u, seen.size());
  std::vector<TestFarmUdmAsked> asked = udm().with([](TestFarmUdmState& s) { return s.asked; });
  ASSERT_FALSE(asked.empty());
  // The record asked about first is the candidate. If the client had started it in spite of the
  // grant, its callback would have come first.
  EXPECT_NE(asked.front().uid, seen[0].uid) << "the granted record, not the candidate, ran first";
}

TEST_F(UdmAdmission, ADropOrderCancelsTheNamedRecord) {
  std::vector<std::string> uids = readyUploads({"dropped"});
  udm().with([&](TestFarmUdmState& s) { s.admissions.push_back({TestFarmUdmAdmission::kDrop, uids[0]}); });
  release();
  ASSERT_EVENTUALLY(callbacksOf(uids[0]) == 1);
  EXPECT_EQ(20u, callbacks()[0].state);
  EXPECT_TRUE(udmUploadedCopy(uids[0]).empty()) << "nothing was uploaded";
  // The drop order is final: the record is not offered for admission a second time.
  EXPECT_EQ(1u, askedFor(udm(), uids[0]).size());
}

TEST_F(UdmAdmission, AProtocolWithoutMethodEndsInErrorAndFreesItsPlace) {
  udm().with([](TestFarmUdmState& s) {
    s.protocol = 4;  // no delivery method has this number
    // With a single place per user, the second upload can be admitted only when the first one has
    // given its place back.
    s.maxUserTransfers = 1;
  });
  // The counters are read before the uploads start, because other tests in the same process may
  // already have raised them; the check at the end compares the difference.
  HLV_CONTAINER* before = zqvCloudUdmClientStats();
  std::vector<std::string> uids;
  for (const char* name : {"one", "two"}) {
    std::string source = file(name, name);
    ASSERT_EQ(1u, upload(source, ZQV_UDM_OPTION_NO_ENCRYPT));
    uids.push_back(uidOf(source));
  }
  // The first one's end gives its place back, so the second is admitted too.
  for (const std::string& uid : uids) ASSERT_EVENTUALLY(stateOf(uid) == ZQV_UDM_STATE_ERROR);
  for (const std::string& uid : uids) {
    std::vector<uint32_t> states = udm().with([&](TestFarmUdmState& s) { return s.statesOf(uid); });
    ASSERT_FALSE(states.empty());
    // The last state sent to the farm has to agree with the local record, and the grant must be
    // gone from its flags.
    EXPECT_EQ(19u, states.back());
    HLV_CONTAINER* r = recordOf(uid);
    EXPECT_EQ(2u, hlvContainerInternalGetUint(r, UDM_TRANSFER_LAST_STATUS));
    EXPECT_FALSE(udmFlags(r) & ZQV_UDM_FLAG_GRANTED);
    hlvContainerFree(r);
  }
  EXPECT_EQ(0u, callbacks().size()) << "a failed record stays listed";
  uint32_t completed = hlvContainerInternalGetUint(before, 0x10000);
  // The counter is polled, since the error state seen above does not prove that it has been raised
  // yet. Each poll fetches a new container and frees it.
  EXPECT_TRUE(waitUntil([&] {
    HLV_CONTAINER* after = zqvCloudUdmClientStats();
    uint32_t now = hlvContainerInternalGetUint(after, 0x10000);
    hlvContainerFree(after);
    return now == completed + 2;
  })) << "both runs were counted";
  hlvContainerFree(before);
}
