// The job windows over a signed-in session of the shared main window: each
// test signs in with an account and a studio of its own (the job-queue
// watch keeps a record per studio and account for the whole process, and
// the windows read the first record of the studio), and scripts the jobs and
// slices the farm answers to the real watch. The job windows' factories are
// registered before the window is built, as main does.
#pragma once

#include <QList>
#include <QString>
#include <ostream>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "testfarm/service/service_support.h"
#include "testfarm/udm/udm_server.h"
#include "tests/kestrin/session/session_fixture.h"

class QAbstractItemView;
class QTableView;
class QWidget;
struct HLV_CONTAINER;

// Qt texts in test messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

class JobsTest : public SessionTest {
 public:
  static void SetUpTestSuite();
  // Signs in (the studio and account are named after the test) and waits
  // for the first queue status. The farm answers UDM registrations and
  // admits no transfer.
  void SetUp() override;
  void TearDown() override;

  const std::string& kxd() const { return kxd_; }
  // The studio as the session writes it (upper case).
  std::string cid() const;

  // The flags every queue-status answer carries from now on (0x10 node
  // details, 0x200000 slice logs); returns once the window took them.
  void answerQueueFlags(uint32_t flags);

  struct Job {
    std::string qid{};
    std::string jobId{};
    uint32_t priority = 7;
    std::string outputDir{};
    std::string sliceWip = "wip";
    uint32_t flags = 0;
    uint32_t flags2 = 0;
    uint32_t deliveryMethod = 0;
    uint32_t application = 1;
    // More objects of the record (set after the ones above).
    std::vector<TestFarmObject> more{};
  };
  // The farm answers the job, in the render queue, to the watch.
  void scriptJob(const Job& job);
  // The job's slices from now on (the farm owns the records); the job's
  // change mark grows, so the watch's next pass takes them.
  void scriptSlices(const std::string& qid, const std::vector<HLV_CONTAINER*>& slices);
  // Waits until the watch holds that many slices of the job.
  bool watchHolds(const std::string& qid, size_t count);
  // The watch's copy of the job (the caller frees it), or null.
  HLV_CONTAINER* watchedJob(const std::string& qid);
  // Requests of the type the farm has received.
  size_t requests(uint32_t type) { return farm().receivedCount(type); }
  // The farm's copy of the last request of the type (the caller frees it).
  HLV_CONTAINER* lastRequest(uint32_t type);
  // The farm's copy of the transfer registered under that User ID2 (the
  // caller frees it), or null.
  HLV_CONTAINER* registeredTransfer(const std::string& userId2);
  TestFarmUdm& udm() { return *udm_; }

 protected:
  // Set by a fixture's constructor: the sign-in asks for the QUIC session
  // (served by the fixture's QUIC test server) in place of the push channel.
  bool signInWithQuic_ = false;
  // Set by a fixture's constructor: the sign-in answer's flags (0x2 credits
  // shown, 0x40 commands shown ...).
  uint32_t signInFlags_ = 0;

 private:
  std::string kxd_;
  uint64_t mark_ = 1;
  std::unique_ptr<TestFarmUdm> udm_;
};

// A slice record of the job with the objects the watch and the window read,
// and more of the test's choosing.
using SliceField = TestFarmObject;
HLV_CONTAINER* sliceRecord(const std::string& qid, uint32_t index, uint32_t state,
                           const std::vector<SliceField>& more = {});

// The texts of a view's column (by its title) in view order.
QStringList columnTexts(QTableView* view, const QString& title);
// Selects the view rows of these slice indexes (column 0).
void selectSlices(QTableView* view, std::initializer_list<uint32_t> slices);
// The entries of the view's context menu as a right click shows them
// (translated: "Select Columns..." reads "Select Columns ..."): "text" for
// an enabled one, "(text)" for a disabled one; hidden ones are left out.
// With `choose`, that entry is clicked.
QStringList contextMenu(QAbstractItemView* view, const QString& choose = QString());
// The top-level window of that class, or null.
template <typename Window>
Window* topLevel();
QWidget* topLevelNamed(const char* className);
template <typename Window>
Window* topLevel() {
  return static_cast<Window*>(topLevelNamed(Window::staticMetaObject.className()));
}
