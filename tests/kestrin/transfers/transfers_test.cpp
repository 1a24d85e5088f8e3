// "My Transfers" and the properties window: the cell rules and totals of
// the monitor as tables over records, the rate graph's grid and samples by
// pixels, and a download queued in the real UDM client as the tab, the main
// window and the properties window see it.
#include <QAction>
#include <QCheckBox>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTableView>
#include <QTreeWidget>

#include "cloudapi/udm/udm_client.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "kestrin/admin/dialog_transfers.h"
#include "kestrin/jobs/dialog_properties.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/main_window.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon-ui/table/view_column.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/transfers/stored_work_fixture.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"
#include "tests/support/test_env.h"

namespace {

// Starts from the UDM transfer layout and sets the given fields, leaving the rest unset; the
// returned pointer owns the record, so it must outlive raw uses of get().
hlvContainerPtr transfer(std::initializer_list<TestFarmObject> objects) {
  hlvContainerPtr record(tarvelonContainerUdmTransfer());
  for (const TestFarmObject& object : objects) testFarmSet(record.get(), object.first, object.second);
  return record;
}

// Calls the cell rule with no model, an invalid index and a column on which just the key is set,
// so the result can depend on the record, key and role alone.
QVariant cell(HLV_CONTAINER* record, HLV_CONTAINER_OID key, int role = Qt::DisplayRole) {
  CViewColumn column;
  column.key = key;
  return transferCellDisplay(nullptr, record, &column, QModelIndex(), role, nullptr);
}

// Takes raw records that the caller does not release one by one; the tests free the whole through
// hlvContainerListDestroy.
HLV_LIST* listOf(std::initializer_list<HLV_CONTAINER*> records) {
  HLV_LIST* list = hlvContainerListCreate();
  for (HLV_CONTAINER* record : records) hlvListAdd(list, record);
  return list;
}

struct LineCount {
  int grid = 0, rate = 0, texts = 0;
};
// Tells the two kinds of line apart by pen colour: an exact match with the rate colour, alpha
// included, counts as rate and any other line as grid. A new rate colour in the drawing would move
// those lines into the grid count.
LineCount itemsOf(QGraphicsScene* scene) {
  LineCount count;
  for (QGraphicsItem* item : scene->items()) {
    if (auto* line = qgraphicsitem_cast<QGraphicsLineItem*>(item))
      ++(line->pen().color() == QColor(255, 153, 153, 120) ? count.rate : count.grid);
    if (qgraphicsitem_cast<QGraphicsTextItem*>(item)) ++count.texts;
  }
  return count;
}

// Source and target rectangles are equal, so one scene unit is one pixel. Without the explicit
// source, the scene would use its own scene rectangle and scale it to fit. The black fill gives
// untouched pixels a known value.
QImage render(QGraphicsScene* scene, int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  scene->render(&painter, QRectF(0, 0, w, h), QRectF(0, 0, w, h));
  return image;
}

// Looks for the rate line by tint. Its colour (255, 153, 153) at alpha 120 over black gives about
// (120, 72, 72), and 120 passes both limits, 60 and 72 + 20 = 92. A grey pixel has red equal to
// green and fails.
bool hasReddish(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 60 && c.red() > c.green() + 20) return true;
    }
  return false;
}

}  // namespace

using TransfersTab = StoredWorkTest;

TEST(TransferCells, FollowTheRecord) {
  const hlvContainerPtr failed = transfer({{UDM_TRANSFER_STATE_OID, 19u}, {UDM_TRANSFER_LAST_STATUS, 3u},
                                           {UDM_TRANSFER_FLAGS_OID, 0x2u}, {UDM_TRANSFER_DELETION_REASON, "gone"}});
  const hlvContainerPtr uploading = transfer({{UDM_TRANSFER_STATE_OID, 5u}, {UDM_TRANSFER_SOURCE_SIZE, uint64_t{4000000}},
                                              {UDM_TRANSFER_BYTES_TRANSFERRED, uint64_t{1000000}},
                                              {UDM_TRANSFER_USER_ID2, "job-7"}});
  const hlvContainerPtr queued = transfer({{UDM_TRANSFER_STATE_OID, 0u}, {UDM_TRANSFER_SOURCE_SIZE, uint64_t{12345}},
                                           {UDM_TRANSFER_TYPE_OID, 5u}, {UDM_TRANSFER_SOURCE_PATH, "/projects/a"},
                                           {UDM_TRANSFER_USER_ID2, "clone-id"}});
  // With no source size there is no ratio to form: the cell shows a dash and the progress role
  // yields an invalid QVariant.
  const hlvContainerPtr empty = transfer({{UDM_TRANSFER_STATE_OID, 14u}});
  const QColor grey(90, 90, 90, 255);
  struct Case {
    HLV_CONTAINER* record;
    HLV_CONTAINER_OID key;
    int role;
    QVariant expected;  // a colour stands for a brush of it
  };
  const Case cases[] = {
      {failed.get(), UDM_TRANSFER_STATE_OID, Qt::DisplayRole, "ERROR * (gone) [ZQV_CLOUD_STATUS_NO_CONNECTION (3) ]"},
      {uploading.get(), UDM_TRANSFER_STATE_OID, Qt::DisplayRole, "UPLOADING"},
      {uploading.get(), UDM_TRANSFER_SOURCE_SIZE, Qt::DisplayRole, "1,000,000 of 4,000,000"},
      {uploading.get(), UDM_TRANSFER_SOURCE_SIZE, CTableViewModel::kProgressRole, 25.0},
      {uploading.get(), UDM_TRANSFER_USER_ID2, Qt::DisplayRole, "job-7"},
      {queued.get(), UDM_TRANSFER_SOURCE_SIZE, Qt::DisplayRole, "12,345"},
      {queued.get(), UDM_TRANSFER_SOURCE_SIZE, CTableViewModel::kProgressRole, QVariant()},
      {queued.get(), UDM_TRANSFER_TYPE_OID, Qt::DisplayRole, "SYNC CLONE"},
      // A sync clone names what it copies, not a job.
      {queued.get(), UDM_TRANSFER_USER_ID2, Qt::DisplayRole, "/projects/a"},
      {queued.get(), UDM_TRANSFER_USER_ID2, Qt::ForegroundRole, grey},
      {queued.get(), UDM_TRANSFER_SOURCE_SIZE, Qt::ForegroundRole, grey},
      {queued.get(), UDM_TRANSFER_STATE_OID, Qt::ForegroundRole, QVariant()},
      {uploading.get(), UDM_TRANSFER_USER_ID2, Qt::ForegroundRole, QVariant()},
      {empty.get(), UDM_TRANSFER_SOURCE_SIZE, Qt::DisplayRole, "-"},
      {empty.get(), UDM_TRANSFER_SOURCE_SIZE, CTableViewModel::kProgressRole, QVariant()},
      {empty.get(), UDM_TRANSFER_STATE_OID, Qt::DecorationRole, QVariant()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("key " + std::to_string(c.key) + " role " + std::to_string(c.role));
    const QVariant value = cell(c.record, c.key, c.role);
    // The type of the expected value picks the comparison. A colour is compared with the colour of
    // the returned brush, text is compared as std::string so that a mismatch prints readably, and
    // numbers and invalid variants are compared as they are.
    if (c.expected.type() == QVariant::Color)
      EXPECT_EQ(value.value<QBrush>().color(), c.expected.value<QColor>());
    else if (c.expected.type() == QVariant::String)
      EXPECT_EQ(value.toString().toStdString(), c.expected.toString().toStdString());
    else
      EXPECT_EQ(value, c.expected);
  }
}

TEST(TransferCells, TotalsCountEachStateOnce) {
  auto record = [](uint32_t state, uint64_t size, uint64_t done, uint64_t packed, double rate) {
    HLV_CONTAINER* r = tarvelonContainerUdmTransfer();
    hlvContainerSet(r, UDM_TRANSFER_STATE_OID, state);
    hlvContainerSetUint64(r, UDM_TRANSFER_SOURCE_SIZE, size);
    hlvContainerSetUint64(r, UDM_TRANSFER_BYTES_TRANSFERRED, done);
    hlvContainerSetUint64(r, UDM_TRANSFER_COMPRESSION_SIZE, packed);
    hlvContainerSetDouble(r, UDM_TRANSFER_TRANSFER_RATE_BPS, rate);
    return r;
  };
  // States 1 and 2 make up compression: 100 + 200 = 300, with the packed size 50 as the part done.
  // States 4 and 5 make up the upload: 1000 + 2000 = 3000, done 500, rate 80. State 19 adds
  // nothing, though it has a size, bytes and a rate.
  HLV_LIST* uploads = listOf({record(1, 100, 0, 0, 0), record(2, 200, 0, 50, 0), record(4, 1000, 0, 0, 0),
                              record(5, 2000, 500, 0, 80), record(19, 7000, 70, 0, 9)});
  // All states here but 20 count: 10 + 20 + 40 + 80 + 160 = 310. Each of these sizes is twice the
  // one before, so a wrong total shows which state was left out or counted twice. Done bytes and
  // rate come from the record in state 14.
  HLV_LIST* downloads = listOf({record(0, 10, 0, 0, 0), record(13, 20, 0, 0, 0), record(14, 40, 15, 0, 30),
                                record(17, 80, 0, 0, 0), record(18, 160, 0, 0, 0), record(20, 999, 999, 0, 5)});
  const TransferTotals totals = transferTotals(uploads, downloads);
  EXPECT_EQ(totals.compressTotal, 300u);
  EXPECT_EQ(totals.compressDone, 50u);
  EXPECT_EQ(totals.uploadTotal, 3000u);
  EXPECT_EQ(totals.uploadDone, 500u);
  EXPECT_DOUBLE_EQ(totals.uploadRate, 80);
  EXPECT_EQ(totals.downloadTotal, 310u);
  EXPECT_EQ(totals.downloadDone, 15u);
  EXPECT_DOUBLE_EQ(totals.downloadRate, 30);
  hlvContainerListDestroy(uploads);
  hlvContainerListDestroy(downloads);
}

TEST(TransferGraph, KeepsAnHourOfSamplesAndEndsOnTinyViews) {
  HLV_LIST* samples = hlvContainerListCreate();
  // Adds 9 more samples than the limit, 730 - 721, so the numbers 0 to 8 drop out at the head as
  // new ones join the tail.
  for (int i = 0; i < 730; ++i) transferAddSample(samples, static_cast<uint32_t>(i), i);
  EXPECT_EQ(hlvListCount(samples), kTransferSampleLimit);
  // The oldest went: the first kept is sample 9.
  EXPECT_EQ(hlvContainerInternalGetUint(static_cast<HLV_CONTAINER*>(hlvListPeekHead(samples)), 0x10001), 9u);

  QGraphicsScene scene;
  transferDrawGraph(&scene, 400, 60, samples);
  LineCount full = itemsOf(&scene);
  EXPECT_EQ(full.grid, 9 + 40);  // 60 / 8 = 7: y = 0, 7 ... 56
  // Each line joins two neighbouring samples, so 721 samples give 720 lines.
  EXPECT_EQ(full.rate, 720);
  EXPECT_EQ(full.texts, 1);
  EXPECT_TRUE(hasReddish(render(&scene, 400, 60)));
  hlvContainerListDestroy(samples);

  // One sample: the grid alone, no line and no text.
  samples = hlvContainerListCreate();
  transferAddSample(samples, 3, 5000);
  // The same scene is drawn again: the count of 0 rate lines below also shows that drawing
  // replaces the earlier items, as 720 would remain otherwise.
  transferDrawGraph(&scene, 400, 60, samples);
  LineCount one = itemsOf(&scene);
  EXPECT_EQ(one.rate, 0);
  EXPECT_EQ(one.texts, 0);
  EXPECT_FALSE(hasReddish(render(&scene, 400, 60)));

  // Smaller than 40 x 8: lines a pixel apart, and the drawing ends.
  transferAddSample(samples, 1, 0);
  // Whole-number division gives a spacing of 0 here, 30 / 40 and 6 / 8, and a loop stepping by 0
  // would not end. The spacing is therefore at least 1, which makes 6 lines across and 30 upright.
  transferDrawGraph(&scene, 30, 6, samples);
  EXPECT_EQ(itemsOf(&scene).grid, 6 + 30);
  const QImage tiny = render(&scene, 30, 6);
  EXPECT_NE(tiny.pixelColor(0, 0), QColor(Qt::black));
  hlvContainerListDestroy(samples);
}

TEST_F(TransfersTab, QueuedDownloadFeedsTheTabTheWindowAndTheBars) {
  TempDir target;
  udm().with([](TestFarmUdmState& state) {
    // Gives the record a known size while the server holds the download back, so the totals can be
    // checked without bytes moving.
    state.decorate = [](HLV_CONTAINER* record) { hlvContainerSetUint64(record, UDM_TRANSFER_SOURCE_SIZE, 4096); };
    return 0;
  });
  auto* page = showPage<DialogTransfers>(ShellDialog::Transfers);
  ASSERT_NE(page, nullptr);
  EXPECT_EVENTUALLY_QT(page->findChild<QLabel*>("labelNoActiveTransfers")->isVisibleTo(page));

  queueDownload("job-monitor", "\\\\farm\\out\\frame_0001.exr", target.path());
  ASSERT_EVENTUALLY_QT(page->downloadModel()->rowCount() == 1);
  HLV_CONTAINER* row = page->downloadModel()->GetRowContainer(0);
  const uint64_t size = hlvContainerGetUint64(row, UDM_TRANSFER_SOURCE_SIZE);
  EXPECT_EQ(size, 4096u);
  EXPECT_EVENTUALLY_QT(g_downloadBytesTotal == size);
  EXPECT_EVENTUALLY_QT(window()->totalDownloads() == 1);
  EXPECT_TRUE(page->findChild<QLabel*>("labelNoActiveTransfers")->isHidden());
  EXPECT_FALSE(page->findChild<QTableView*>("tableViewDownload")->isHidden());
  EXPECT_TRUE(page->findChild<QTableView*>("tableViewUpload")->isHidden());
  EXPECT_TRUE(page->findChild<QTableView*>("tableViewFtp")->isHidden());
  // A queued row: grey but for its state.
  EXPECT_EQ(page->downloadModel()->data(page->downloadModel()->index(0, 2)).toString(), "QUEUED");
  EXPECT_EQ(page->downloadModel()->data(page->downloadModel()->index(0, 6), Qt::ForegroundRole).value<QBrush>().color(),
            QColor(90, 90, 90));
  EXPECT_EVENTUALLY_QT(page->downloadSampleCount() >= 2);
  EXPECT_TRUE(page->findChild<QLabel*>("labelDownload")->text().startsWith("Download: 1   Active: "));
  saveScreenshot(page);

  // The queue tab's download bar reads the totals.
  EXPECT_EVENTUALLY_QT(g_downloadProgressBar && !g_downloadProgressBar->isHidden());

  // The open item opens the target folder; the upload table's rows are not
  // involved. Properties shows the record.
  OpenedPaths opened;
  auto* view = page->findChild<QTableView*>("tableViewDownload");
  view->selectRow(0);
  EXPECT_EQ(contextMenu(view), QStringList({"Open destination folder ...", "Properties ..."}));
  // The url handler held by opened must be in place here, or the desktop would be asked to open
  // the folder for real.
  contextMenu(view, "Open destination folder ...");
  EXPECT_EQ(opened.paths, QStringList({QString::fromStdString(target.path())}));
  contextMenu(view, "Properties ...");
  auto* properties = page->findChild<DialogProperties*>();
  ASSERT_NE(properties, nullptr);
  ASSERT_EVENTUALLY_QT(properties->tree()->topLevelItemCount() == 4);
  EXPECT_EQ(properties->tree()->topLevelItem(0)->child(0)->text(0), "Transfer Type: DOWNLOAD");
  EXPECT_TRUE(properties->tree()->topLevelItem(3)->isExpanded());
  saveScreenshot(properties, "properties");

  // Closing the tab leaves no totals behind for the bars.
  closeTab(ShellDialog::Transfers);
  // Read without waiting: closing the tab must clear the totals before it returns, even though the
  // download is still queued in the client.
  EXPECT_EQ(g_downloadBytesTotal, 0u);
  EXPECT_EQ(g_downloadBitRate, 0.0);
  EXPECT_EQ(g_compressBytesTotal, 0u);
}

TEST_F(TransfersTab, PropertiesCloseWhenTheTransferGoesUnlessTicked) {
  TempDir target;
  queueDownload("job-props", "\\\\farm\\out\\a.exr", target.path());
  ASSERT_EVENTUALLY_QT(zqvCloudUdmClientDownloadCount() == 1);
  HLV_LIST* downloads = zqvCloudUdmClientDownloadList();
  const QString uid = QString::fromUtf8(
      hlvContainerInternalGetStr(static_cast<HLV_CONTAINER*>(hlvListPeekHead(downloads)), UDM_TRANSFER_UID));
  hlvContainerListDestroy(downloads);

  // WA_DeleteOnClose with QPointer makes closing visible to the test: once the window shuts
  // itself, Qt deletes it and the pointer turns null.
  QPointer<DialogProperties> closing = new DialogProperties(uid);
  closing->setAttribute(Qt::WA_DeleteOnClose);
  closing->show();
  QPointer<DialogProperties> kept = new DialogProperties(uid);
  kept->setAttribute(Qt::WA_DeleteOnClose);
  kept->findChild<QCheckBox*>("checkBoxDontAutoClose")->setChecked(true);
  kept->show();
  ASSERT_EVENTUALLY_QT(kept->tree()->topLevelItemCount() == 4 && closing && closing->tree()->topLevelItemCount() == 4);
  QStringList firstGroup;
  for (int i = 0; i < kept->tree()->topLevelItem(0)->childCount(); ++i)
    firstGroup << kept->tree()->topLevelItem(0)->child(i)->text(0);
  EXPECT_EQ(kept->tree()->topLevelItem(0)->text(0), "UID: " + uid);
  EXPECT_TRUE(firstGroup.contains("Source Path: \\\\farm\\out\\a.exr"));
  int lines = 0;
  for (int g = 0; g < 4; ++g) lines += kept->tree()->topLevelItem(g)->childCount();
  EXPECT_EQ(lines, 80);

  const ShellSessionRef session = g_cloudSession.share();
  zqvCloudUdmClientCancelJob(session->ssl, "job-props");
  // Cancelling takes the transfer away: the unticked window closes itself, the ticked one stays
  // and still shows the uid of a transfer that is gone.
  EXPECT_EVENTUALLY_QT(closing.isNull());
  ASSERT_FALSE(kept.isNull());
  EXPECT_TRUE(kept->isVisible());
  EXPECT_EQ(kept->tree()->topLevelItem(0)->text(0), "UID: " + uid);
  // This window did not close, so WA_DeleteOnClose has not freed it, and it was given no parent
  // that would.
  delete kept;
}

TEST(PropertiesLines, FlagsOptionsAndUnsetTexts) {
  const hlvContainerPtr record = transfer({{UDM_TRANSFER_FLAGS_OID, 0x8006u | 0x200u},
                                           {UDM_TRANSFER_OPTIONS_OID, 0x400u | 0x2u},
                                           {UDM_TRANSFER_TRANSFER_RATE_BPS, 1234.5},
                                           {UDM_TRANSFER_MAX_TRANSFER_RATE_BPS, 99.9}});
  // Keyed by line number, so a number used twice would leave fewer entries. First key 95, last key
  // 174 and 80 entries together prove that no number is missing, as 174 - 95 + 1 = 80.
  QMap<int, QString> lines;
  for (int group = 0; group < 4; ++group)
    for (const PropertiesLine& line : propertiesGroupLines(record.get(), group)) lines[line.number] = line.text;
  EXPECT_EQ(lines.size(), 80);
  EXPECT_EQ(lines.firstKey(), 95);
  EXPECT_EQ(lines.lastKey(), 174);
  EXPECT_EQ(lines[95], "Transfer Type: UPLOAD");
  for (int number = 151; number <= 165; ++number) {
    // With these flag bits three of the fifteen lines read YES; checking the others for NO catches
    // a line tied to the wrong bit.
    const bool yes = number == 151 || number == 152 || number == 163;
    EXPECT_TRUE(lines[number].endsWith(yes ? ": YES" : ": NO")) << lines[number].toStdString();
  }
  EXPECT_EQ(lines[166], "Untar to targer dir: YES");
  EXPECT_EQ(lines[167], "Wait for completion: NO");
  EXPECT_EQ(lines[134], "Transfer Rate BPS: 1234.5000");
  // The fraction is cut off, not rounded: 99.9 would otherwise read 100.
  EXPECT_EQ(lines[126], "Max transfer rate BPS: 99");
  // Unset texts read as empty values, never as "(null)".
  EXPECT_EQ(lines[97], "CID: ");
  EXPECT_EQ(lines[107], "ETA (Transfer Rate: ");
  EXPECT_EQ(propertiesGroupTitles(record.get()).first(), "UID: ");
}

TEST_F(TransfersTab, FtpUploadsOnlyWhileAJobDeliversByFtp) {
  service().with([&](TestFarmServiceState& state) {
    // In place before the tab opens, so an early request would find an upload to show, and the
    // empty table below does not come from a lack of data.
    state.ftpUsers[cid()] = {testFarmRecord(testFarmMake({{0x1000E, 1u}, {0x1000F, 2u}, {0x70010, "job-ftp"},
                                                           {0x70006, "ftp.example"}, {0xA001C, uint64_t{1234567}},
                                                           {0x70001, "/out/a.exr"}}))};
    return 0;
  });
  auto* page = showPage<DialogTransfers>(ShellDialog::Transfers);
  ASSERT_NE(page, nullptr);
  // No listed job delivers by FTP: the farm is not asked.
  EXPECT_EVENTUALLY_QT(page->uploadSampleCount() >= 3);
  // Three samples have been taken by now, so the monitor has been through several rounds and a
  // count of 0 is not just a matter of looking too early.
  EXPECT_EQ(requests(TARVELON_MSG_TYPE_CLOUD_FTP_USER_LIST), 0u);
  EXPECT_TRUE(page->findChild<QTableView*>("tableViewFtp")->isHidden());

  // A job with delivery method 2 joins the list, and that alone makes the tab fetch the FTP
  // uploads; its job id matches the one in the record above.
  scriptJob({.qid = "q-ftp", .jobId = "job-ftp", .deliveryMethod = 2});
  ASSERT_EVENTUALLY_QT(page->ftpModel()->rowCount() == 1);
  EXPECT_EQ(page->findChild<QLabel*>("labelFtpSpecs")->text(), "FTP Upload: 1  Bytes: 1,234,567");
  EXPECT_EQ(page->ftpModel()->data(page->ftpModel()->index(0, 1)).toString(), "ACTIVE");
  EXPECT_FALSE(page->findChild<QTableView*>("tableViewFtp")->isHidden());
  EXPECT_TRUE(page->findChild<QLabel*>("labelNoActiveTransfers")->isHidden());
  saveScreenshot(page);
}
