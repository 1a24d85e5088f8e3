// The container table's list merges, their workers and the filters.
#include <QApplication>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/support/qt/qt_messages.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"
#include "tests/tarvelon-ui/table/table_fixture.h"

namespace {

enum class Merge { Synchronous, Threaded };

class TableMerge : public TableFixture, public ::testing::WithParamInterface<Merge> {
 protected:
  // Runs the merge the test is for, as an owner does, until it is applied.
  void merge(HLV_LIST* list) {
    if (GetParam() == Merge::Synchronous) {
      model_->UpdateContainerList(list);
      hlvContainerListDestroy(list);
      return;
    }
    QSignalSpy done(model_.get(), &CTableViewModel::UpdateCompletePatentSignal);
    model_->UpdateContainerListThread(list);
    ASSERT_EVENTUALLY_QT(done.count() == 1);
  }
};

std::string numbered(const char* prefix, int i) {
  char name[32];
  std::snprintf(name, sizeof name, "%s-%05d", prefix, i);
  return name;
}

constexpr int kRows = 10000;

}  // namespace

// 10,000 rows re-merged with 1,000 changed, 1,000 gone and 1,000 new. (No
// model tester here: it walks all 50,000 cells after each of the 1,000
// removals; the smaller merges below run under it.)
TEST_P(TableMerge, LargeListKeepsRowsPointersAndSelection) {
  addStandardColumns();
  attach(kName, nullptr, nullptr, false);
  std::vector<HLV_CONTAINER*> first;
  for (int i = 0; i < kRows; ++i) first.push_back(makeRecord(numbered("job", i), i));
  model_->_addContainerList(makeList(first));
  ASSERT_EQ(model_->rowCount(), kRows);
  std::vector<HLV_CONTAINER*> rows(first);
  selectSourceRows({rows[5], rows[8], rows[13]});  // changed, unchanged, gone

  size_t live = liveContainers();
  std::vector<HLV_CONTAINER*> incoming;
  std::vector<std::string> expected;  // source order afterwards
  std::vector<std::string> fresh;
  for (int i = 0; i < kRows; ++i) {
    switch (i % 10) {
      case 3:  // gone; a new record takes its place in the list (names descending)
        fresh.push_back(numbered("new", kRows - i));
        incoming.push_back(makeRecord(fresh.back(), 7));
        break;
      case 5:
        incoming.push_back(makeRecord(numbered("job", i), i + 100000));
        expected.push_back(numbered("job", i));
        break;
      default:
        incoming.push_back(makeRecord(numbered("job", i), i));
        expected.push_back(numbered("job", i));
    }
  }
  incoming.push_back(makeRecord(numbered("job", 0), 1));  // two duplicates of the first record
  incoming.push_back(makeRecord(numbered("job", 0), 2));
  expected.insert(expected.end(), fresh.begin(), fresh.end());

  QtMessageCapture messages;
  ASSERT_NO_FATAL_FAILURE(merge(makeList(incoming)));

  ASSERT_EQ(model_->rowCount(), kRows);
  QStringList names = sourceTexts(0);
  for (int row = 0; row < kRows; ++row) ASSERT_EQ(names[row].toStdString(), expected[row]) << row;
  for (int i = 0, row = 0; i < kRows; ++i) {
    if (i % 10 == 3) continue;
    ASSERT_EQ(model_->GetRowContainer(row), rows[i]) << "row " << i << " kept its container";
    uint32_t frames = hlvContainerInternalGetUint(rows[i], kFrames);
    ASSERT_EQ(frames, static_cast<uint32_t>(i % 10 == 5 ? i + 100000 : i)) << i;
    ++row;
  }
  EXPECT_EQ(hlvContainerInternalGetUint(model_->GetRowContainer(kRows - 1), kFrames), 7u);
  EXPECT_EVENTUALLY_QT(liveContainers() == live) << "matched, duplicate and gone containers are freed";
  QList<HLV_CONTAINER*> selected = model_->GetSelectedContainers();
  EXPECT_EQ(std::set<HLV_CONTAINER*>(selected.begin(), selected.end()),
            (std::set<HLV_CONTAINER*>{rows[5], rows[8]}));
  EXPECT_TRUE(messages.messages(QtDebugMsg).contains("Duplicate List Items: 2"));
  EXPECT_EQ(viewTexts(0).first(), "job-00000");
  showView();
  saveScreenshot(view_.get());
}

// An owner's slot that looks up the selection while the merge removes the
// selected row, and asks for another merge meanwhile.
TEST_P(TableMerge, SlotsRunDuringTheMergeWithoutHanging) {
  addStandardColumns();
  attach();
  fill({"a", "b", "c"});
  selectSourceRows({model_->FindContainerStr(kName, "b")});
  int calls = 0;
  HLV_CONTAINER* seen = model_->GetSelectedContainer();
  ASSERT_NE(seen, nullptr);
  QObject::connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, [&] {
    ++calls;
    seen = model_->GetSelectedContainer();
  });
  HLV_LIST* nested = makeList({makeRecord("z")});
  QObject::connect(model_.get(), &QAbstractItemModel::rowsRemoved, [&] { model_->UpdateContainerList(nested); });

  ASSERT_NO_FATAL_FAILURE(merge(makeList({makeRecord("c", 3), makeRecord("a", 1), makeRecord("d", 4)})));
  EXPECT_GE(calls, 1);
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(sourceTexts(), QStringList({"a", "c", "d"}));
  EXPECT_EQ(hlvListCount(nested), 1u) << "the merge asked for inside the merge was skipped";
  hlvContainerListDestroy(nested);
}

// Gone rows in runs of neighbours and alone, at both ends, under the model
// testers; new records after them in list order. Up to three runs leave one
// removal each; from four on they are first gathered behind the other rows in
// one layout change, which the sort proxy follows in either order, and leave
// the model and the view in one removal each. The selection stays on its rows
// and everything is painted once more.
TEST_P(TableMerge, GoneRowsLeaveInRunsAndNewOnesFollow) {
  struct Case {
    std::set<int> gone;
    Qt::SortOrder order;
    int removals;
    int layoutChanges;
  };
  const Case cases[] = {
      {{0, 1, 2, 7, 9, 10}, Qt::AscendingOrder, 3, 0},
      {{0, 1, 2, 7, 9, 10, 19}, Qt::AscendingOrder, 1, 1},
      {{0, 1, 2, 7, 9, 10, 19}, Qt::DescendingOrder, 1, 1},
  };
  addStandardColumns();
  attach();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gone.size());
    model_->Clear();
    QStringList names;
    for (int i = 0; i < 20; ++i) names << QString::fromStdString(numbered("job", i));
    fill(names);
    view_->sortByColumn(0, c.order);
    selectSourceRows({model_->FindContainerStr(kName, "job-00008"), model_->FindContainerStr(kName, "job-00011")});
    std::vector<HLV_CONTAINER*> incoming;
    QStringList expected;
    for (int i = 0; i < 20; ++i) {
      if (c.gone.count(i)) continue;
      incoming.push_back(makeRecord(numbered("job", i), i));
      expected << names[i];
    }
    for (const char* fresh : {"zeta", "alpha", "mu"}) incoming.insert(incoming.begin() + 3, makeRecord(fresh));
    expected << "mu" << "alpha" << "zeta";
    QStringList shownAfter = expected;
    std::sort(shownAfter.begin(), shownAfter.end());
    if (c.order == Qt::DescendingOrder) std::reverse(shownAfter.begin(), shownAfter.end());

    QSignalSpy removed(model_.get(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy laidOut(model_.get(), &QAbstractItemModel::layoutChanged);
    QSignalSpy removedFromView(view_->model(), &QAbstractItemModel::rowsRemoved);
    ASSERT_NO_FATAL_FAILURE(merge(makeList(incoming)));
    EXPECT_EQ(sourceTexts(), expected);
    EXPECT_EQ(viewTexts(), shownAfter);
    EXPECT_EQ(removed.count(), c.removals);
    EXPECT_EQ(laidOut.count(), c.layoutChanges);
    if (c.layoutChanges) {
      EXPECT_EQ(removedFromView.count(), 1) << "the view lost the gathered rows as one block";
    }
    EXPECT_EQ(hlvContainerInternalGetUint(model_->FindContainerStr(kName, "job-00011"), kFrames), 11u);
    QStringList selected;
    for (HLV_CONTAINER* row : model_->GetSelectedContainers())
      selected << QString::fromUtf8(hlvContainerInternalGetStr(row, kName));
    selected.sort();
    EXPECT_EQ(selected, QStringList({"job-00008", "job-00011"}));
  }
}

// Gone rows in many runs are gathered without a new sort: a kept row keeps
// its place even when its value in the sorted column changed, as in a merge
// that removes nothing; a new record is placed by its value. In either order.
TEST_P(TableMerge, KeptRowsKeepTheirPlacesWhileGoneRowsAreGathered) {
  addStandardColumns();
  attach();
  for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
    SCOPED_TRACE(order);
    model_->Clear();
    std::vector<HLV_CONTAINER*> first;
    for (int i = 0; i < 20; ++i) first.push_back(makeRecord(numbered("job", i), i * 10));
    model_->_addContainerList(makeList(first));
    view_->sortByColumn(1, order);
    const std::set<int> gone = {1, 4, 7, 10, 13};
    std::vector<HLV_CONTAINER*> incoming;
    QStringList shown;
    for (int i = 0; i < 20; ++i) {
      if (gone.count(i)) continue;
      incoming.push_back(makeRecord(numbered("job", i), i == 2 ? 1000 : i * 10));
      shown << QString::fromStdString(numbered("job", i));
    }
    incoming.push_back(makeRecord("new", 5000));
    shown << "new";
    if (order == Qt::DescendingOrder) std::reverse(shown.begin(), shown.end());

    QSignalSpy laidOut(model_.get(), &QAbstractItemModel::layoutChanged);
    ASSERT_NO_FATAL_FAILURE(merge(makeList(incoming)));
    EXPECT_EQ(laidOut.count(), 1);
    EXPECT_EQ(viewTexts(), shown);
    EXPECT_EQ(hlvContainerInternalGetUint(model_->FindContainerStr(kName, "job-00002"), kFrames), 1000u);
  }
}

// A merge that changes values and removes or adds rows leaves one repaint of
// the whole viewport: the view's own after its new layout, or the model's
// when only values changed (the view may repaint parts of its own besides).
TEST_P(TableMerge, AMergeThatMovesRowsRepaintsTheWholeViewOnce) {
  addStandardColumns();
  attach();
  QStringList names;
  for (int i = 0; i < 20; ++i) names << QString::fromStdString(numbered("job", i));
  fill(names);
  showView();
  // The first merge sizes the columns to their texts once, a repaint of its own.
  std::vector<HLV_CONTAINER*> first;
  for (const QString& name : names) first.push_back(makeRecord(name.toStdString()));
  ASSERT_NO_FATAL_FAILURE(merge(makeList(first)));
  struct PaintCounter : QObject {
    int whole = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint && static_cast<QPaintEvent*>(event)->rect() == static_cast<QWidget*>(watched)->rect())
        ++whole;
      return false;
    }
  } paints;
  auto settle = [] {
    for (int pass = 0; pass < 20; ++pass) QApplication::processEvents();
  };
  struct Case {
    std::set<int> gone;
    bool added;
  };
  const Case cases[] = {{{}, false}, {{}, true}, {{4}, false}, {{0, 3, 6, 9, 12}, false}};
  int round = 0;
  for (const auto& [gone, added] : cases) {
    SCOPED_TRACE(round);
    std::vector<HLV_CONTAINER*> incoming;
    for (int i = 0; i < 20; ++i)
      if (!gone.count(i)) incoming.push_back(makeRecord(numbered("job", i), 500 + round * 100 + i));
    if (added) incoming.push_back(makeRecord(numbered("new", round)));
    settle();
    view_->viewport()->installEventFilter(&paints);
    paints.whole = 0;
    ASSERT_NO_FATAL_FAILURE(merge(makeList(incoming)));
    ASSERT_EVENTUALLY_QT(paints.whole >= 1);
    settle();
    EXPECT_EQ(paints.whole, 1);
    view_->viewport()->removeEventFilter(&paints);
    EXPECT_EQ(viewTexts(1).first(), QString::number(500 + round * 100 + (gone.count(0) ? 1 : 0)));
    ++round;
  }
}

INSTANTIATE_TEST_SUITE_P(Each, TableMerge, ::testing::Values(Merge::Synchronous, Merge::Threaded),
                         [](const ::testing::TestParamInfo<Merge>& info) {
                           return info.param == Merge::Synchronous ? "Synchronous" : "Threaded";
                         });

using TableMergeCases = TableFixture;

TEST_F(TableMergeCases, SynchronousMergeVersionsEmptiesAndLeavesTheList) {
  addStandardColumns();
  // Without a view the list is left as it is.
  HLV_LIST* list = makeList({makeRecord("a")});
  model_->UpdateContainerList(list);
  EXPECT_EQ(hlvListCount(list), 1u);
  EXPECT_EQ(model_->rowCount(), 0);
  hlvContainerListDestroy(list);

  attach();
  model_->SetNewerKey(kVersion);
  HLV_CONTAINER* a = makeRecord("a", 1);
  HLV_CONTAINER* b = makeRecord("b", 1);
  hlvContainerSetUint64(a, kVersion, 5);
  hlvContainerSetUint64(b, kVersion, 5);
  model_->_addContainerList(makeList({a, b}));

  HLV_CONTAINER* sameVersion = makeRecord("a", 2);
  HLV_CONTAINER* newer = makeRecord("b", 3);
  hlvContainerSetUint64(sameVersion, kVersion, 5);
  hlvContainerSetUint64(newer, kVersion, 6);
  size_t live = liveContainers();
  list = makeList({sameVersion, newer});
  model_->UpdateContainerList(list);
  EXPECT_EQ(hlvListCount(list), 0u) << "the merge took every container it matched";
  hlvContainerListDestroy(list);
  EXPECT_EQ(liveContainers(), live - 2);
  EXPECT_EQ(model_->GetRowContainer(0), a);
  EXPECT_EQ(hlvContainerInternalGetUint(a, kFrames), 1u) << "an equal version leaves the row";
  EXPECT_EQ(hlvContainerInternalGetUint(b, kFrames), 3u) << "a greater one updates it in place";
  EXPECT_EQ(hlvContainerGetUint64(b, kVersion), 6u);

  model_->SetNewerKey(0);
  HLV_CONTAINER* older = makeRecord("b", 4);
  model_->UpdateContainerList(list = makeList({older, makeRecord("a", 1)}));
  hlvContainerListDestroy(list);
  EXPECT_EQ(hlvContainerInternalGetUint(b, kFrames), 4u);

  list = makeList({});
  model_->UpdateContainerList(list);
  EXPECT_EQ(model_->rowCount(), 0) << "an empty list empties the model";
  hlvContainerListDestroy(list);
  fill({"x"});
  model_->UpdateContainerList(nullptr);
  EXPECT_EQ(model_->rowCount(), 0);
}

TEST_F(TableMergeCases, ThreadedRequestsWithoutViewOrWhileOneIsPendingFreeTheList) {
  addStandardColumns();
  size_t live = liveContainers();
  model_->UpdateContainerListThread(makeList({makeRecord("a"), makeRecord("b")}));
  ASSERT_EVENTUALLY(liveContainers() == live);
  EXPECT_EQ(model_->rowCount(), 0);

  attach();
  fill({"a", "b"});
  QSignalSpy done(model_.get(), &CTableViewModel::UpdateCompletePatentSignal);
  model_->UpdateContainerListThread(makeList({makeRecord("a"), makeRecord("c")}));
  live = liveContainers();
  // The first merge's results are not applied before the event loop runs:
  // a request now would work on rows about to change, so it is dropped.
  model_->UpdateContainerListThread(makeList({makeRecord("x"), makeRecord("y"), makeRecord("z")}));
  ASSERT_EVENTUALLY_QT(done.count() == 1);
  EXPECT_EQ(sourceTexts(), QStringList({"a", "c"}));
  ASSERT_EVENTUALLY_QT(liveContainers() == live - 2) << "b and the incoming a freed; x, y, z dropped";

  // Every record matches: nothing is inserted and the emptied list goes.
  QSignalSpy inserted(model_.get(), &QAbstractItemModel::rowsInserted);
  live = liveContainers();
  model_->UpdateContainerListThread(makeList({makeRecord("c", 9), makeRecord("a", 8)}));
  ASSERT_EVENTUALLY_QT(done.count() == 2);
  EXPECT_EQ(inserted.count(), 0);
  EXPECT_EVENTUALLY_QT(liveContainers() == live);
  EXPECT_EQ(hlvContainerInternalGetUint(model_->FindContainerStr(kName, "c"), kFrames), 9u);
}

// The merge worker's signals name, on the GUI thread and in the order it
// applies them, the rows a threaded merge removes, the list it appends and
// the repaint that ends it; a merge that only updates appends no list.
TEST_F(TableMergeCases, ThreadedMergeAnnouncesRemovalsAdditionsAndTheRefreshInOrder) {
  addStandardColumns();
  attach();
  fill({"a", "b"});
  HLV_CONTAINER* b = model_->FindContainerStr(kName, "b");
  std::vector<std::string> steps;
  const UpdateModelThread* worker = model_->MergeWorker();
  QObject::connect(worker, &UpdateModelThread::RemoveContainerSignal, [&](HLV_CONTAINER* row) {
    steps.push_back(row == b ? "remove b" : "remove ?");
  });
  QObject::connect(worker, &UpdateModelThread::AddContainerListSignal, [&](HLV_LIST* list) {
    steps.push_back("add " + std::to_string(hlvListCount(list)));
  });
  QObject::connect(worker, &UpdateModelThread::RefreshViewportSignal, [&] { steps.push_back("refresh"); });
  QSignalSpy done(model_.get(), &CTableViewModel::UpdateCompletePatentSignal);

  model_->UpdateContainerListThread(makeList({makeRecord("a", 1), makeRecord("c", 3)}));
  ASSERT_EVENTUALLY_QT(done.count() == 1);
  EXPECT_EQ(steps, (std::vector<std::string>{"remove b", "add 1", "refresh"}));
  EXPECT_EQ(sourceTexts(), QStringList({"a", "c"}));

  steps.clear();
  model_->UpdateContainerListThread(makeList({makeRecord("a", 5), makeRecord("c", 6)}));
  ASSERT_EVENTUALLY_QT(done.count() == 2);
  EXPECT_EQ(steps, std::vector<std::string>{"refresh"});
}

TEST_F(TableMergeCases, AppliedResultsSkipRowsThatWentMeanwhile) {
  addStandardColumns();
  attach();
  fill({"a", "b", "c"});
  QSignalSpy done(model_.get(), &CTableViewModel::UpdateCompletePatentSignal);
  model_->UpdateContainerListThread(makeList({makeRecord("a", 1), makeRecord("b", 2), makeRecord("d", 4)}));
  // The owner changes the rows before the results arrive.
  model_->RemoveContainer(model_->FindContainerStr(kName, "b"));
  model_->RemoveContainer(model_->FindContainerStr(kName, "c"));
  model_->AddContainer(makeRecord("d", 40));
  size_t live = liveContainers();
  ASSERT_EVENTUALLY_QT(done.count() == 1);
  EXPECT_EQ(sourceTexts(), QStringList({"a", "d"}));
  EXPECT_EQ(hlvContainerInternalGetUint(model_->FindContainerStr(kName, "a"), kFrames), 1u);
  EXPECT_EQ(hlvContainerInternalGetUint(model_->FindContainerStr(kName, "d"), kFrames), 40u)
      << "a row added meanwhile keeps its value";
  EXPECT_EVENTUALLY_QT(liveContainers() == live - 3) << "the results' a, b and d are freed";
}

TEST_F(TableMergeCases, DestroyingTheModelFreesRowsAndPendingResults) {
  size_t live = liveContainers();
  {
    CTableViewModel model;
    QTableView view;
    model.AddColumn(kName, "Name", "", 0);
    model.SetupView(kName, &view, nullptr, nullptr);
    std::vector<HLV_CONTAINER*> records;
    for (int i = 0; i < 100; ++i) records.push_back(makeRecord(numbered("job", i)));
    model._addContainerList(makeList(records));
    records.clear();
    for (int i = 50; i < 150; ++i) records.push_back(makeRecord(numbered("job", i)));
    model.UpdateContainerListThread(makeList(records));
  }
  EXPECT_EQ(liveContainers(), live);
}

TEST_F(TableMergeCases, DisplayFilterShowsMatchingTextsOnly) {
  addStandardColumns();
  attach();
  fill({"Alpha", "alpha two", "Beta", "gamma alpha"});
  model_->SetDisplayFilter(kName, "alpha");
  EXPECT_EQ(shownNames(), QStringList({"alpha two", "gamma alpha"})) << "case-sensitive";
  showView();
  saveScreenshot(view_.get());
  fill({"later"});
  EXPECT_EQ(shownNames(), QStringList({"alpha two", "gamma alpha", "later"})) << "rows appended later show";
  model_->SetDisplayFilter(kFrames, "1");
  EXPECT_EQ(shownNames(), QStringList({"alpha two", "gamma alpha", "later"})) << "a numeric key changes nothing";
  model_->SetDisplayFilter(kName, "");
  EXPECT_EQ(shownNames().size(), 5);
  model_->SetDisplayFilter(kName, "Beta");
  EXPECT_EQ(shownNames(), QStringList({"Beta"}));
  model_->SetDisplayFilterClear();
  EXPECT_EQ(shownNames().size(), 5);
}

TEST_F(TableMergeCases, FilterTermsHideRowsThroughTheFilterWorker) {
  addStandardColumns();
  attach();
  model_->_addContainerList(
      makeList({makeRecord("Render A", 1), makeRecord("render b", 2), makeRecord("Other", 1)}));
  model_->SetFilterTerm(kName, "RENDER", true);
  ASSERT_EVENTUALLY_QT(shownNames() == QStringList({"Render A", "render b"}));
  model_->SetFilterTerm(kFrames, 1u, true);
  ASSERT_EVENTUALLY_QT(shownNames() == QStringList({"Render A"}));
  model_->SetFilterTerm(kName, "RENDER", false);
  model_->SetFilterTerm(kFrames, 1u, false);
  ASSERT_EVENTUALLY_QT(shownNames().size() == 3) << "no enabled term shows every row";
}

namespace {

// Decides terms on the Id object itself: matched when the value is odd.
bool oddIdCallback(bool* matched, HLV_CONTAINER* row, HLV_CONTAINER_OID key, QVariant, void* user) {
  ++*static_cast<int*>(user);
  if (key != kId) return false;
  *matched = hlvContainerInternalGetUint(row, kId) % 2 == 1;
  return true;
}

}  // namespace

TEST(ViewFilter, TermsCompareByTheKeyType) {
  HLV_CONTAINER* row = makeRecord("Render Farm", 42, 7);
  hlvContainerSet(row, kDelta, -3);
  hlvContainerSetUint64(row, kBytes, 1ull << 40);
  hlvContainerSetDouble(row, kProgress, 0.5);
  struct Case {
    CViewFilterTerm term;
    bool shown;
  };
  const Case cases[] = {
      {{kName, "FARM", true}, true},
      {{kName, "farms", true}, false},
      {{kName, "farms", false}, true},  // disabled
      {{kFrames, 42u, true}, true},
      {{kFrames, 41u, true}, false},
      {{kDelta, -3, true}, true},
      {{kBytes, qulonglong(1ull << 40), true}, true},
      {{kBytes, 1, true}, false},
      {{kProgress, 0.5, true}, true},
      {{kBlob, "", true}, false},  // a binary object never matches
  };
  for (const Case& c : cases)
    EXPECT_EQ(viewFilterRowShown(row, {c.term}, nullptr, nullptr), c.shown) << std::hex << c.term.key;
  EXPECT_TRUE(viewFilterRowShown(row, {}, nullptr, nullptr));
  EXPECT_FALSE(viewFilterRowShown(row, {{kName, "farm", true}, {kFrames, 1u, true}}, nullptr, nullptr))
      << "every enabled term must match";

  int asked = 0;
  EXPECT_TRUE(viewFilterRowShown(row, {{kId, 0, true}, {kName, "render", true}}, oddIdCallback, &asked));
  EXPECT_EQ(asked, 2) << "the callback is asked for each enabled term";
  hlvContainerSet(row, kId, 8);
  EXPECT_FALSE(viewFilterRowShown(row, {{kId, 8, true}}, oddIdCallback, &asked)) << "the callback's decision holds";
  hlvContainerFree(row);
}

TEST(TableWorkers, QueuesTakeWorkPostedBeforeTheThreadStarts) {
  CWorkerResults<ViewCellRequest> cells;
  UpdateViewWidgetThread widgets(cells);
  std::atomic<int> wakes{0};
  QObject::connect(&widgets, &UpdateViewWidgetThread::UpdateViewWidgetSignal, [&] { ++wakes; });  // direct
  widgets.PostCell(1, 2);
  widgets.PostCell(3, 4);
  widgets.start();
  std::vector<ViewCellRequest> got;
  ASSERT_EVENTUALLY([&] {
    for (const ViewCellRequest& cell : cells.takeAll()) got.push_back(cell);
    return got.size() == 2;
  }());
  EXPECT_EQ(got[0].row, 1);
  EXPECT_EQ(got[0].column, 2);
  EXPECT_EQ(got[1].row, 3);
  EXPECT_EQ(got[1].column, 4);
  EXPECT_GE(wakes.load(), 1);

  size_t live = liveContainers();
  {
    UpdateModelFreeThread freer;
    freer.PostList(makeList({makeRecord("early")}));
    freer.start();
    for (int i = 0; i < 20; ++i) freer.PostList(makeList({makeRecord("a"), makeRecord("b")}));
  }  // the stop destroys whatever was queued before it
  EXPECT_EQ(liveContainers(), live);
}
