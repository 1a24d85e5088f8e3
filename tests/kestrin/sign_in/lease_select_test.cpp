// The lease chooser: the summary text of each kind of lease, and choosing.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTableView>
#include <QTest>
#include <ctime>

#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "kestrin/shell/sign_in/dialog_lease_select.h"
#include "tarvelon-ui/table/table_model.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/screenshot.h"

namespace {

// Local time is UTC for the length of a test, so that instants read the same
// on every machine.
class FixedZone {
 public:
  // Both members are read before TZ is overwritten. had_ is kept apart from saved_ because
  // qgetenv() gives an empty array for an unset variable as well as for one set to nothing, and
  // the destructor has to tell the two apart.
  FixedZone() : saved_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", "UTC");
    // The C library keeps the zone it last read, so a changed TZ is sure to count only after
    // tzset(). The destructor calls it again for the same reason.
    tzset();
  }
  ~FixedZone() {
    if (had_) qputenv("TZ", saved_);
    else qunsetenv("TZ");
    tzset();
  }

 private:
  QByteArray saved_;
  bool had_;
};

// One lease in plain values. start and end are seconds since the epoch; the texts expected below
// show that an end of 0 means no end and that 0 nodes means no limit.
struct LeaseRow {
  const char* lid;
  const char* name;
  uint32_t type;
  double used;
  uint32_t credits, start, end, nodes;
};

HLV_CONTAINER* leaseRecord(const LeaseRow& row) {
  HLV_CONTAINER* lease = hlvContainerCreate(64);
  // Each field is declared before the first one is set. LEASE_CREDIT_STATUS and LEASE_FLAGS get no
  // value here, so the status column has to be worked out from the other fields.
  for (HLV_CONTAINER_OID oid : {LEASE_ID, LEASE_NAME, LEASE_TYPE_OID, LEASE_DESCRIPTION, LEASE_CREDIT_STATUS,
                                LEASE_CREDITS_USED, LEASE_CREDITS, LEASE_START, LEASE_END, LEASE_NODES,
                                LEASE_FLAGS})
    hlvContainerDeclare(lease, oid);
  hlvContainerSet(lease, LEASE_ID, row.lid);
  hlvContainerSet(lease, LEASE_NAME, row.name);
  hlvContainerSet(lease, LEASE_TYPE_OID, row.type);
  hlvContainerSet(lease, LEASE_DESCRIPTION, "about it");
  hlvContainerSetDouble(lease, LEASE_CREDITS_USED, row.used);
  hlvContainerSet(lease, LEASE_CREDITS, row.credits);
  hlvContainerSet(lease, LEASE_START, row.start);
  hlvContainerSet(lease, LEASE_END, row.end);
  hlvContainerSet(lease, LEASE_NODES, row.nodes);
  return lease;
}

// The zone is named outright, so the result does not depend on TZ. That matters because kLeases is
// filled during static initialisation, before a FixedZone exists.
uint32_t utc(int year, int month, int day, int hour) {
  return static_cast<uint32_t>(QDateTime(QDate(year, month, day), QTime(hour, 0), Qt::UTC).toSecsSinceEpoch());
}

const LeaseRow kLeases[] = {
    {"L-DEMAND", "On demand", 0, 12.5, 100, 0, 0, 0},
    // Monday 28 December 2026, 9:00 to 17:00.
    {"L-RESERVED", "Reserved", 1, 3.25, 0, utc(2026, 12, 28, 9), utc(2026, 12, 28, 17), 0},
    {"L-NODES", "Nodes", 1, 0, 0, utc(2026, 12, 28, 9), utc(2026, 12, 29, 10), 12},
    {"L-NO-END", "No end", 1, 0, 0, utc(2026, 12, 28, 9), 0, 0},
    {"L-OTHER", "Other", 2, 1, 5, 0, 0, 0},
};

HLV_LIST* leaseList() {
  HLV_LIST* list = hlvContainerListCreate();
  for (const LeaseRow& row : kLeases) hlvListAdd(list, leaseRecord(row));
  return list;
}

// Finds a row by lease id, so the checks on cells do not depend on how the table is sorted. An id
// that is not in the table gives -1.
int rowOf(CTableViewModel* model, const char* lid) {
  for (int row = 0; row < model->rowCount(); ++row)
    if (hlvContainerGetText(model->GetRowContainer(row), LEASE_ID) == lid) return row;
  return -1;
}

QString cell(CTableViewModel* model, const char* lid, int column) {
  return model->data(model->index(rowOf(model, lid), column)).toString();
}

}  // namespace

TEST(LeaseSelect, ShowsTypeAndCreditStatusOfEachKindOfLease) {
  FixedZone zone;
  HLV_LIST* leases = leaseList();
  DialogLeaseSelect dialog(leases, nullptr);
  // The table holds copies: the caller's list is untouched.
  EXPECT_EQ(hlvListCount(leases), std::size(kLeases));
  hlvContainerListDestroy(leases);
  CTableViewModel* model = dialog.model();
  ASSERT_EQ(model->rowCount(), 5);
  EXPECT_EQ(dialog.windowTitle(), "Render Lease Selection");

  // The spans follow from kLeases: L-RESERVED runs from 9:00 to 17:00, 8 hours, hence "08h";
  // L-NODES runs from 9:00 to 10:00 the next day, 25 hours, hence "1d 01h". Zero minutes are left
  // out, while zero seconds still show as "00s".
  struct Expected {
    const char* lid;
    const char* type;
    const char* status;
  } cases[] = {
      {"L-DEMAND", "ON-DEMAND", "12.50 of 100 render credits"},
      // The span is the reservation's whole length, not the time left from now.
      {"L-RESERVED", "RESERVED",
       "  <unlimited> nodes    |  3.25 render credits used  |  Mon Dec 28 09:00am 2026 thru Mon Dec 28 "
       "05:00pm 2026  Time left: 08h 00s"},
      {"L-NODES", "RESERVED",
       "  12 nodes    |  0.00 render credits used  |  Mon Dec 28 09:00am 2026 thru Tue Dec 29 10:00am 2026  "
       "Time left: 1d 01h 00s"},
      {"L-NO-END", "RESERVED", "-"},
      {"L-OTHER", "???", "-"},
  };
  for (const Expected& expected : cases) {
    SCOPED_TRACE(expected.lid);
    EXPECT_EQ(cell(model, expected.lid, 1), expected.type);
    EXPECT_EQ(cell(model, expected.lid, 3), expected.status);
  }
  EXPECT_EQ(cell(model, "L-DEMAND", 0), "On demand");
  EXPECT_EQ(cell(model, "L-DEMAND", 2), "about it");
  dialog.show();
  saveScreenshot(&dialog);
}

TEST(LeaseSelect, DoubleClickChoosesThatLeaseAndSelectWithoutRowStaysOpen) {
  HLV_LIST* leases = leaseList();
  DialogLeaseSelect dialog(leases, nullptr);
  // The list is gone before the dialog is used, so the lease chosen below cannot be one of the
  // caller's records.
  hlvContainerListDestroy(leases);
  QTableView* view = dialog.tableView();
  int result = -1;

  // "Select" with nothing selected leaves the dialog open; Cancel gives 0.
  ASSERT_TRUE(driveModal([&] { result = dialog.exec(); }, [] { return activeModal(); }, [&](QWidget*) {
    QTest::mouseClick(dialog.findChild<QWidget*>("pushButtonSelect"), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    QTest::mouseClick(dialog.findChild<QWidget*>("pushButton_2"), Qt::LeftButton);
  }));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(dialog.selectedLease(), nullptr);

  ASSERT_TRUE(driveModal([&] { result = dialog.exec(); }, [] { return activeModal(); }, [&](QWidget*) {
    // The index comes from the view's own model, so row 2 is the third row as displayed: Reserved,
    // Other, On demand, Nodes, No end. visualRect() answers in viewport coordinates, which is why
    // the clicks go to the viewport.
    const QModelIndex index = view->model()->index(2, 0);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
  }));
  EXPECT_EQ(result, 1);
  ASSERT_NE(dialog.selectedLease(), nullptr);
  // Sorted by lease name descending, the third row is "On demand".
  EXPECT_EQ(hlvContainerGetText(dialog.selectedLease(), LEASE_ID), "L-DEMAND");
}
