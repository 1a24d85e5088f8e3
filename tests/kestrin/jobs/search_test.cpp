// The "My Reports" tab against the farm's job history: field lists (284),
// the two-phase search (497) and the report of a found job (270).
#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QApplication>
#include <QTest>
#include <functional>
#include <set>

#include "halvex/container/container.h"
#include "halvex/core/computer_name.h"
#include "kestrin/jobs/dialog_render_report.h"
#include "kestrin/jobs/dialog_search.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/dialog_factories.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "tarvelon-ui/common/icons.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/job_history.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/jobs/history_fixture.h"
#include "tests/kestrin/jobs/jobs_fixture.h"
#include "tests/support/qt/list_clicks.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace {

// Signed in with the credits shown (flag 0x2).
class SearchTab : public JobsTest {
 protected:
  // The flags have to be set before SetUp, so they are chosen in the constructor.
  SearchTab() { signInFlags_ = 0x2; }
  void SetUp() override {
    JobsTest::SetUp();
    // Message boxes are recorded and answered with Ok at once, so a refusal can't block the test
    // in a modal dialog. The hook captures this fixture and must be removed before the fixture
    // goes.
    uiSetMessageBoxHook([this](QMessageBox::Icon, QWidget*, const QString&, const QString& text,
                               QMessageBox::StandardButtons) {
      boxes << text;
      return QMessageBox::Ok;
    });
  }
  // The order matters: the tab is closed while the window still exists and the hook still catches
  // its messages, then the hook is dropped, and the base class cleans up last.
  void TearDown() override {
    if (window()->tabDialog(ShellDialog::Search)) window()->form()->actionShow_Job_Reports->trigger();
    uiSetMessageBoxHook(nullptr);
    JobsTest::TearDown();
  }

  // The action toggles the tab, so it is triggered only when no tab is open; a second trigger
  // would close it. The tab is then brought to the front, because widgets on a page in the
  // background don't count as visible. Returns null when no tab of this type came up, which the
  // tests check for.
  DialogSearch* openTab() {
    if (!window()->tabDialog(ShellDialog::Search)) window()->form()->actionShow_Job_Reports->trigger();
    QWidget* tab = window()->tabDialog(ShellDialog::Search);
    if (tab) window()->form()->tabWidgetMain->setCurrentWidget(tab);
    return qobject_cast<DialogSearch*>(tab);
  }
  template <typename Widget>
  static Widget* child(DialogSearch* tab, const char* name) {
    return tab->findChild<Widget*>(name);
  }
  // An unknown text fails the test and leaves the box alone, since index -1 would clear the
  // selection. The assertion returns from this helper only, so the calling test goes on.
  static void choose(DialogSearch* tab, const char* box, const QString& text) {
    QComboBox* combo = child<QComboBox>(tab, box);
    ASSERT_GE(combo->findText(text), 0) << text.toStdString();
    combo->setCurrentIndex(combo->findText(text));
  }
  // The old content is cleared first because some fields start with a hint such as "hh:mm:ss" as
  // real text. The keys are sent one by one, as if typed by a user.
  static void type(DialogSearch* tab, const char* edit, const QString& text) {
    QLineEdit* line = child<QLineEdit>(tab, edit);
    line->clear();
    QTest::keyClicks(line, text);
  }
  // Counts requests, not searches by the user: the query and each fetch of a batch add one.
  size_t searches() {
    return service().with([](TestFarmServiceState& s) { return s.history.searches.size(); });
  }
  // Searches and waits for the end of the search; the criteria the farm got.
  TestFarmRecord search(DialogSearch* tab) {
    // Taken before the click, this count is also the index of the new search's first request, the
    // query. Waiting for it to grow is essential from the second search on, when the thread is
    // still finished from the last run and the button still enabled.
    const size_t before = searches();
    clickButton(tab, "pushButtonSearch");
    EXPECT_TRUE(waitUntilQt([&] {
      return searches() > before && tab->searchThread().isFinished() &&
             child<QPushButton>(tab, "pushButtonSearch")->isEnabled();
    }));
    return service().with([&](TestFarmServiceState& s) -> TestFarmRecord {
      // The wait above doesn't end the function when it fails, so a search that never reached the
      // farm is answered with null here.
      if (s.history.searches.size() <= before) return nullptr;
      return testFarmRecord(
          hlvContainerBinaryGetCon(s.history.searches[before].get(), JOB_SEARCH_REQUEST_CRITERIA));
    });
  }
  // The number of keys each fetch of the farm's searches asked for.
  std::vector<size_t> fetchSizes() {
    // Keeps the requests of the fetch phase and leaves out the queries. A search that finds 12
    // jobs gives 5, 5 and 2.
    return service().with([](TestFarmServiceState& s) {
      std::vector<size_t> sizes;
      for (const TestFarmRecord& r : s.history.searches)
        if (hlvContainerInternalGetUint(r.get(), JOB_SEARCH_REQUEST_PHASE) == JOB_SEARCH_PHASE_FETCH)
          sizes.push_back(testFarmSplit(hlvContainerInternalGetStr(r.get(), JOB_SEARCH_REQUEST_KEYS)).size());
      return sizes;
    });
  }

  // The texts of the message boxes in the order they came up; a test that runs several cases
  // clears it between them.
  QStringList boxes;
};

class SearchTabWithoutCredits : public SearchTab {
 protected:
  // Runs after the constructor of SearchTab and so replaces its 0x2, still ahead of SetUp.
  SearchTabWithoutCredits() { signInFlags_ = 0; }
};

QStringList comboTexts(QComboBox* box) {
  QStringList texts;
  for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
  return texts;
}

// A criteria number: 64-bit objects by their own type, the others as 32 bits.
uint64_t numberOf(HLV_CONTAINER* criteria, HLV_CONTAINER_OID oid) {
  // The upper 16 bits of an object id carry its type, and 0xA there marks a 64-bit number:
  // 0x000A0012 >> 16 is 0xA.
  return (oid >> 16) == 0xA ? hlvContainerGetUint64(criteria, oid) : hlvContainerInternalGetUint(criteria, oid);
}

int columnOf(QTableView* view, const QString& title) {
  for (int i = 0; i < view->model()->columnCount(); ++i)
    if (view->model()->headerData(i, Qt::Horizontal).toString() == title) return i;
  return -1;
}

}  // namespace

TEST_F(SearchTab, FieldListsAndThePollsApplicationProfilesFillTheChoices) {
  // The lists are scripted before the tab opens, because opening it is what sends the request for
  // them.
  service().with([](TestFarmServiceState& s) {
    s.history.leaseTitles = "North nights,South days";
    s.history.submitters = "ann,bob";
    return 0;
  });
  DialogSearch* tab = openTab();
  ASSERT_NE(tab, nullptr);
  // The answer arrives later, so the test waits until the box holds "<all>" and the two names.
  ASSERT_EVENTUALLY_QT(child<QComboBox>(tab, "comboBoxSubmitter")->count() == 3);
  EXPECT_EQ(comboTexts(child<QComboBox>(tab, "comboBoxLease")), QStringList({"<all>", "North nights", "South days"}));
  EXPECT_EQ(comboTexts(child<QComboBox>(tab, "comboBoxSubmitter")), QStringList({"<all>", "ann", "bob"}));
  service().with([&](TestFarmServiceState& s) {
    EXPECT_EQ(s.history.fieldRequests.size(), 1u);
    HLV_CONTAINER* asked = s.history.fieldRequests.at(0).get();
    EXPECT_STREQ(hlvContainerInternalGetStr(asked, JOB_SEARCH_CID), cid().c_str());
    EXPECT_TRUE(hlvContainerIsFlagSet2(asked, JOB_SEARCH_FLAGS, JOB_SEARCH_FLAG_FIELD_LISTS));
    return 0;
  });

  // The poll brings a new profile list: the open tab's application choices follow.
  service().with([](TestFarmServiceState& s) {
    // Commas separate the profiles, and a colon separates the shown title from its application.
    // "Blend Farm:Blender" is listed as "Blend Farm" and carries the id of "Blender" as item data.
    s.queueAnswer = [](HLV_CONTAINER* answer) {
      hlvContainerDeclare(answer, QUEUE_LIST_APP_PROFILES);
      hlvContainerSet(answer, QUEUE_LIST_APP_PROFILES, "Maya 2024:Maya,Blend Farm:Blender");
    };
    return 0;
  });
  QComboBox* applications = child<QComboBox>(tab, "comboBoxAppPath");
  ASSERT_EVENTUALLY_QT(applications->count() == 3);
  EXPECT_EQ(comboTexts(applications), QStringList({"<all>", "Maya 2024", "Blend Farm"}));
  EXPECT_EQ(applications->itemData(1).toUInt(), uiApplicationId("Maya"));
  EXPECT_EQ(applications->itemData(2).toUInt(), uiApplicationId("Blender"));
  // A new list of the same session asks for no field lists again.
  clickButton(tab, "pushButtonClear");
  EXPECT_EQ(service().with([](TestFarmServiceState& s) { return s.history.fieldRequests.size(); }), 1u);
}

TEST_F(SearchTab, CriteriaAsTheFarmReceivesThem) {
  DialogSearch* tab = openTab();
  ASSERT_NE(tab, nullptr);
  // Taken from today's date to keep the case valid on any day. If today is the 10th, the end day
  // is the 7th and the end sent is midnight at the start of the 8th. The start sent is midnight of
  // the 10th, so both values go out as they stand although the end comes first.
  const QDate endDay = QDate::currentDate().addDays(-3);
  const struct {
    const char* what;
    // Fills a freshly cleared form; the two lists below hold what the farm must then receive,
    // numbers and texts apart because they are read by different getters.
    std::function<void(DialogSearch*)> fill;
    std::vector<std::pair<HLV_CONTAINER_OID, uint64_t>> numbers;
    std::vector<std::pair<HLV_CONTAINER_OID, const char*>> texts;
  } cases[] = {
      {"render time h:m:s",
       [](DialogSearch* t) {
         // 2 x 3600 + 30 x 60 + 15 = 9015 seconds. The comparison goes along as its own number, 1
         // for MORE THAN and 2 for LESS THAN.
         choose(t, "comboBoxRenderTime", "MORE THAN");
         type(t, "lineEditRenderTime", "2:30:15");
       },
       {{JOB_SEARCH_RENDER_TIME_COMPARE, 1}, {JOB_SEARCH_RENDER_TIME, 9015}},
       {}},
      // Missing parts count as 0: 90 hours.
      {"render time of hours only",
       [](DialogSearch* t) {
         choose(t, "comboBoxRenderTime", "LESS THAN");
         type(t, "lineEditRenderTime", "90");
       },
       {{JOB_SEARCH_RENDER_TIME_COMPARE, 2}, {JOB_SEARCH_RENDER_TIME, 324000}},
       {}},
      {"slice render time", [](DialogSearch* t) {
         // 1 x 60 + 5 = 65 seconds. The render time of the whole job was not filled in and must
         // arrive as 0, which shows that the two fields don't mix.
         choose(t, "comboBoxSliceRenderTime", "LESS THAN");
         type(t, "lineEditSliceRenderTime", "0:1:5");
       },
       {{JOB_SEARCH_SLICE_TIME_COMPARE, 2}, {JOB_SEARCH_SLICE_TIME, 65}, {JOB_SEARCH_RENDER_TIME, 0}},
       {}},
      {"job size in Gbytes, 64 bits",
       [](DialogSearch* t) {
         // 5 x 1024 x 1024 x 1024 = 5,368,709,120, more than 32 bits can hold (at most
         // 4,294,967,295), so the value has to travel as a 64-bit object.
         choose(t, "comboBoxJobDownload", "MORE THAN");
         type(t, "lineEditJobDownload", "5");
         choose(t, "comboBoxJobDownloadBytes", "Gbytes");
       },
       {{JOB_SEARCH_JOB_DOWNLOAD_COMPARE, 1}, {JOB_SEARCH_JOB_DOWNLOAD, 5368709120ull}},
       {}},
      {"credits and status",
       [](DialogSearch* t) {
         choose(t, "comboBoxRenderCredits", "MORE THAN");
         type(t, "lineEditRenderCredits", "12");
         choose(t, "comboBoxCompletionStatus", "CANCELLED");
       },
       {{JOB_SEARCH_CREDITS_COMPARE, 1}, {JOB_SEARCH_CREDITS, 12}, {JOB_SEARCH_COMPLETION_STATUS, 2}},
       {}},
      {"texts trimmed and in lower case",
       [](DialogSearch* t) {
         // The spaces and capitals are typed on purpose: " Shot_A " must arrive as "shot_a".
         type(t, "lineEditJobId", " Shot_A ");
         type(t, "lineEditBatchId", "B-7");
         choose(t, "comboBoxLeaseType", "RESERVED");
       },
       {{JOB_SEARCH_LEASE_TYPE_MARK, 15}, {JOB_SEARCH_LEASE_TYPE, 1}},
       {{JOB_SEARCH_JOB_ID, "shot_a"}, {JOB_SEARCH_BATCH_ID, "b-7"}}},
      // The end date counts to the end of its day, whatever the preset.
      {"dates",
       [endDay](DialogSearch* t) { child<QDateTimeEdit>(t, "dateTimeEditEnd")->setDate(endDay); },
       {{JOB_SEARCH_DATE_PRESET, 3},
        {JOB_SEARCH_START, static_cast<uint64_t>(QDateTime(QDate::currentDate(), QTime(0, 0)).toSecsSinceEpoch())},
        {JOB_SEARCH_END, static_cast<uint64_t>(QDateTime(endDay, QTime(0, 0)).toSecsSinceEpoch() + 86400)},
        {JOB_SEARCH_LEASE_TYPE_MARK, 0}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, the criteria of one case would stay in the form and be sent with the next.
    clickButton(tab, "pushButtonClear");
    c.fill(tab);
    TestFarmRecord sent = search(tab);
    ASSERT_NE(sent, nullptr);
    for (const auto& [oid, value] : c.numbers)
      EXPECT_EQ(numberOf(sent.get(), oid), value) << std::hex << oid;
    for (const auto& [oid, text] : c.texts)
      EXPECT_STREQ(hlvContainerInternalGetStr(sent.get(), oid), text) << std::hex << oid;
    // Empty text fields are not sent.
    EXPECT_FALSE(hlvContainerIsSet(sent.get(), JOB_SEARCH_QUEUE_ID));
  }
  // Without a lease type the type itself is not sent; no application
  // profiles: the application is sent empty.
  TestFarmRecord plain = search(tab);
  // The form still holds the dates of the last case, but no lease type and no texts, which is all
  // the checks below depend on.
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(hlvContainerIsSet(plain.get(), JOB_SEARCH_LEASE_TYPE));
  EXPECT_STREQ(hlvContainerInternalGetStr(plain.get(), JOB_SEARCH_CID), cid().c_str());
  EXPECT_STREQ(hlvContainerInternalGetStr(plain.get(), JOB_SEARCH_APPLICATION), "");
  EXPECT_FALSE(hlvContainerIsSet(plain.get(), JOB_SEARCH_LEASE_TITLE));
}

// The tag names the computer, the search and the tab with random numbers,
// never with the addresses of the client's objects.
TEST_F(SearchTab, RequestTagHoldsNoAddress) {
  DialogSearch* tab = openTab();
  ASSERT_NE(tab, nullptr);
  // The computer name is escaped because it may contain characters with a meaning in regular
  // expressions. The two groups accept decimal digits only.
  const QRegularExpression form(QString("^%1:(\\d+):(\\d+)$").arg(QRegularExpression::escape(hlvSystemGetComputerName())));
  std::vector<std::pair<uint64_t, uint64_t>> tags;
  std::vector<uint64_t> addresses = {reinterpret_cast<uint64_t>(tab)};
  for (int i = 0; i < 2; ++i) {
    TestFarmRecord sent = search(tab);
    ASSERT_NE(sent, nullptr);
    // Read after each search, because the tag carries a new number for each criteria record and
    // the record may have a new address too.
    addresses.push_back(reinterpret_cast<uint64_t>(tab->criteria()));
    const QRegularExpressionMatch match = form.match(hlvContainerInternalGetStr(sent.get(), JOB_SEARCH_TAG));
    ASSERT_TRUE(match.hasMatch()) << hlvContainerInternalGetStr(sent.get(), JOB_SEARCH_TAG);
    tags.push_back({match.captured(1).toULongLong(), match.captured(2).toULongLong()});
  }
  EXPECT_NE(tags[0].first, tags[1].first) << "one number per criteria record";
  EXPECT_EQ(tags[0].second, tags[1].second) << "one number per tab";
  // Each number is compared with each collected address, so the number of one search can't be the
  // address of the other's record either.
  for (const auto& [record, dialog] : tags)
    for (uint64_t address : addresses) {
      EXPECT_NE(record, address);
      EXPECT_NE(dialog, address);
    }
}

TEST_F(SearchTab, UnreadableRenderTimeIsRefusedBeforeAnyRequest) {
  DialogSearch* tab = openTab();
  ASSERT_NE(tab, nullptr);
  const struct {
    const char* box;
    const char* field;
    const char* refusal;
  } cases[] = {{"comboBoxRenderTime", "lineEditRenderTime", "Invalid job render time format"},
               {"comboBoxSliceRenderTime", "lineEditSliceRenderTime", "Invalid slice render time format"}};
  for (const auto& c : cases) {
    clickButton(tab, "pushButtonClear");
    // Emptied after the form is cleared, so only the message caused by this case's search is
    // compared.
    boxes.clear();
    choose(tab, c.box, "LESS THAN");
    // The field still reads "hh:mm:ss".
    EXPECT_EQ(child<QLineEdit>(tab, c.field)->text(), "hh:mm:ss");
    // Clicked directly, as search() would wait for a request that must never be sent here.
    clickButton(tab, "pushButtonSearch");
    EXPECT_EQ(boxes, QStringList({c.refusal}));
    EXPECT_TRUE(child<QPushButton>(tab, "pushButtonSearch")->isEnabled());
  }
  // Counted once after both cases: neither refusal may have let even the query through.
  EXPECT_EQ(searches(), 0u);
}

TEST_F(SearchTab, FetchesInBatchesOfFiveWithRunningTotals) {
  scriptHistory(service(), 12);
  service().with([](TestFarmServiceState& s) {
    // Index 2 is the third row, job-3, which is replaced by a cancelled one before the search
    // starts.
    s.history.rows[2] = historyRow(3, JOB_HISTORY_STATUS_CANCELLED);
    return 0;
  });
  DialogSearch* tab = openTab();
  ASSERT_NE(tab, nullptr);
  QProgressBar* bar = child<QProgressBar>(tab, "progressBarLoad");
  QStringList formats;
  // With the tab as context object, the lambda runs in the tab's thread and not in the worker's,
  // so it may read the progress bar.
  QObject::connect(&tab->searchThread(), &JobSearchThread::JobSearchThreadUpdateProgressSignal, tab,
                   [&](u_int, u_int) { formats << bar->format(); });
  ASSERT_NE(search(tab), nullptr);
  // The search thread can be finished while its last rows are still queued for the table, hence a
  // wait instead of a plain check.
  ASSERT_EVENTUALLY_QT(tab->model()->rowCount() == 12);
  EXPECT_EQ(fetchSizes(), std::vector<size_t>({5, 5, 2}));
  EXPECT_EQ(service().with([](TestFarmServiceState& s) { return s.history.contextMismatches; }), 0u);
  // Progress counts every row; the bar shows it as the rows reach the table.
  ASSERT_EQ(formats.size(), 13);
  // Matches the counts 1 to 12 only. There are thirteen signals, one for each of the 12 rows and a
  // last one with 0 of 0. The text read at one of the first eleven may still be an earlier one, so
  // only the last two are compared exactly.
  const QRegularExpression loading("^    Loading: ([1-9]|1[0-2]) of 12 jobs \\.\\.\\.   %p%  $");
  for (int i = 0; i < 11; ++i)
    EXPECT_TRUE(formats[i] == "Searching ..." || loading.match(formats[i]).hasMatch()) << formats[i].toStdString();
  EXPECT_EQ(formats[11], "    Loading: 12 of 12 jobs ...   %p%  ");
  EXPECT_EQ(formats[12], "    Loading: 0 of 0 jobs ...   %p%  ");
  EXPECT_FALSE(bar->isVisible());
  // Each row counts 100 frames and 2.50 credits: 12 x 100 = 1,200 and 12 x 2.50 = 30.00. The
  // cancelled job is part of the totals.
  EXPECT_EQ(child<QLabel>(tab, "labelStatus")->text(), "Jobs: 12   Num Frames: 1,200    Render Credits: 30.00   ");

  // Newest first by the time itself, not by its text (which starts with the weekday).
  QTableView* table = child<QTableView>(tab, "tableView");
  QStringList newestFirst;
  for (int n = 12; n >= 1; --n) newestFirst << QString("job-%1").arg(n);
  EXPECT_EQ(columnTexts(table, "Job ID"), newestFirst);
  // The cancelled job is grey but for its status.
  const int cancelled = newestFirst.indexOf("job-3");
  // With job-12 in row 0, job-3 is in row 9.
  const QModelIndex jobCell = table->model()->index(cancelled, columnOf(table, "Job ID"));
  const QModelIndex statusCell = table->model()->index(cancelled, columnOf(table, "Status"));
  EXPECT_EQ(jobCell.data(Qt::ForegroundRole).value<QColor>(), QColor(90, 90, 90));
  // An invalid value means that the model sets no colour and the view uses its own. The first row
  // is checked below as an example of a job that is not cancelled.
  EXPECT_FALSE(statusCell.data(Qt::ForegroundRole).isValid());
  EXPECT_EQ(statusCell.data().toString(), "CANCELLED");
  EXPECT_FALSE(table->model()->index(0, columnOf(table, "Job ID")).data(Qt::ForegroundRole).isValid());
  saveScreenshot(window(), "reports_tab");
}

TEST_F(SearchTab, FailuresEndTheSearchAndHideTheBar) {
  scriptHistory(service(), 12);
  DialogSearch* tab = openTab();
  ASSERT_NE(tab, nullptr);
  // Twelve jobs come in batches of 5, 5 and 2. Losing the second leaves 5 + 2 = 7 rows, so the
  // third is still fetched after the failure: 7 x 100 = 700 frames and 7 x 2.50 = 17.50 credits.
  // The second case runs in the same tab and must also remove those 7 rows.
  const struct {
    const char* what;
    bool queryFails;
    std::set<uint32_t> failedFetches;
    int rows;
    const char* status;
  } cases[] = {
      {"second batch fails", false, {2}, 7, "Jobs: 7   Num Frames: 700    Render Credits: 17.50   "},
      {"query fails", true, {}, 0, "  No jobs found !!  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    service().with([&](TestFarmServiceState& s) {
      // Both settings are written in each round, so a failure scripted for one case doesn't last
      // into the next.
      s.history.queryFails = c.queryFails;
      s.history.failedFetches = c.failedFetches;
      return 0;
    });
    search(tab);
    EXPECT_EQ(tab->model()->rowCount(), c.rows);
    EXPECT_FALSE(child<QProgressBar>(tab, "progressBarLoad")->isVisible());
    EXPECT_EQ(child<QLabel>(tab, "labelStatus")->text(), c.status);
  }
}

TEST_F(SearchTab, ClosingTheTabStopsTheSearchAfterTheBatchOnItsWay) {
  scriptHistory(service(), 30);
  service().with([](TestFarmServiceState& s) {
    // Thirty jobs make 6 fetches, and 300 ms for each keeps the search busy for nearly two
    // seconds, long enough to close the tab in the middle.
    s.history.fetchDelayMs = 300;
    return 0;
  });
  DialogSearch* tab = openTab();
  ASSERT_NE(tab, nullptr);
  clickButton(tab, "pushButtonSearch");
  // The first batch has to be in the table before the tab closes, otherwise the test might stop a
  // search that had not begun fetching.
  ASSERT_EVENTUALLY_QT(tab->model()->rowCount() >= 5);
  window()->form()->actionShow_Job_Reports->trigger();  // waits for the workers
  // From here on the tab pointer must not be used. A complete search would have made 1 + 6 = 7
  // requests, so any smaller number shows that it was cut short.
  EXPECT_EQ(window()->tabDialog(ShellDialog::Search), nullptr);
  // The worker has ended with the tab: what the farm has now is all it gets.
  EXPECT_LT(searches(), 1u + 6u) << "the query and 6 fetches of 5 would be the whole search";
}

TEST_F(SearchTabWithoutCredits, CreditControlsHideWithoutThePermission) {
  DialogSearch* tab = openTab();
  ASSERT_NE(tab, nullptr);
  QTableView* table = child<QTableView>(tab, "tableView");
  EXPECT_TRUE(table->isColumnHidden(columnOf(table, "Render Credits")));
  // The three widgets have different types, so they are looked up as QWidget, their common base.
  for (const char* name : {"labelRenderCredits", "comboBoxRenderCredits", "lineEditRenderCredits"})
    EXPECT_FALSE(tab->findChild<QWidget*>(name)->isVisible()) << name;
  // A column that doesn't depend on the permission stays, so the check above can't pass merely
  // because everything is hidden.
  EXPECT_FALSE(table->isColumnHidden(columnOf(table, "Num Slices")));
}

TEST_F(SearchTab, CreditControlsShowWithThePermission) {
  DialogSearch* tab = openTab();
  ASSERT_NE(tab, nullptr);
  QTableView* table = child<QTableView>(tab, "tableView");
  // The counterpart of the test above: the same column and widgets, with the flag set at sign-in.
  EXPECT_FALSE(table->isColumnHidden(columnOf(table, "Render Credits")));
  for (const char* name : {"labelRenderCredits", "comboBoxRenderCredits", "lineEditRenderCredits"})
    EXPECT_TRUE(tab->findChild<QWidget*>(name)->isVisible()) << name;
}

TEST_F(SearchTab, DoubleClickOpensTheFetchedReport) {
  scriptHistory(service(), 2);
  service().with([](TestFarmServiceState& s) {
    // The farm knows a report with a single slice for hist-2 and none for hist-1, so one table
    // covers both outcomes.
    s.history.reports["hist-2"] = testFarmRecord(reportRecord({{1}}));
    s.history.missingReports = {"hist-1"};
    return 0;
  });
  DialogSearch* tab = openTab();
  ASSERT_NE(tab, nullptr);
  search(tab);
  ASSERT_EVENTUALLY_QT(tab->model()->rowCount() == 2);
  QTableView* table = child<QTableView>(tab, "tableView");
  // Row 0 is job-2, the newer one; a job the farm has no report of opens nothing.
  table->selectRow(1);
  // Emits the view's signal directly, without the mouse, for the job in row 1.
  QMetaObject::invokeMethod(table, "doubleClicked", Q_ARG(QModelIndex, table->model()->index(1, 0)));
  ASSERT_EVENTUALLY_QT(tab->fetchThread().isFinished());
  // Handles what the finished thread has queued for the tab. Without it, the next check could pass
  // only because the report had not had time to open.
  QApplication::processEvents();
  EXPECT_EQ(topLevel<DialogRenderReport>(), nullptr);
  // Shows that the double click did start a fetch for this job, so the missing report is the
  // farm's answer and not a click that was ignored.
  EXPECT_EQ(tab->fetchThread().key, "hist-1");
  const QPoint at = table->visualRect(table->model()->index(0, 1)).center();
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
  ASSERT_EVENTUALLY_QT(topLevel<DialogRenderReport>() != nullptr);
  auto* report = topLevel<DialogRenderReport>();
  // As a child of the tab, the report is destroyed with it if it is still open then.
  EXPECT_EQ(report->parent(), tab);
  EXPECT_TRUE(report->testAttribute(Qt::WA_DeleteOnClose));
  EXPECT_EQ(report->findChild<QLineEdit*>("lineEditQueueId")->text(), "Q-REPORT");
  // Closing is enough to free the report, because of the attribute checked above.
  report->close();
}
