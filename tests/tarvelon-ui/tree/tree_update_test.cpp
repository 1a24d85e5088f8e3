// The container tree's mark-and-sweep updates: grouping, matching, moves,
// removals and the group callback.
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <map>

#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"
#include "tests/tarvelon-ui/tree/tree_fixture.h"

namespace {

class TreeUpdate : public TreeFixture {
 protected:
  void SetUp() override {
    TreeFixture::SetUp();
    addStandardColumns();
    attach();
  }
  HLV_CONTAINER* member(int group, int row) const {
    return model_->GetContainer(proxyIndex(model_->index(row, 0, model_->index(group, 0))));
  }
  QModelIndex proxyIndex(const QModelIndex& source) const {
    return static_cast<QSortFilterProxyModel*>(view_->model())->mapFromSource(source);
  }
};

// Counts how deep change notifications are nested at their worst.
struct NestingProbe {
  int depth = 0;
  int deepest = 0;
  explicit NestingProbe(QAbstractItemModel* model) {
    auto enter = [this] { deepest = std::max(deepest, ++depth); };
    auto leave = [this] { --depth; };
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, enter);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, leave);
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, enter);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, leave);
  }
};

}  // namespace

TEST_F(TreeUpdate, RecordsGroupUnderTheirValueAndKeepTheirRows) {
  update({makeJob("A", "s1", 1), makeJob("B", "s1", 2), makeJob("C", "s2", 3)});
  EXPECT_EQ(shape(), QStringList({"s1: A B", "s2: C"}));
  // The group row's container carries the group value under the name key.
  const char* groupName = hlvContainerInternalGetStr(
      static_cast<CTreeNode*>(model_->index(0, 0).internalPointer())->container, kJob);
  EXPECT_STREQ(groupName, "s1");
  EXPECT_EQ(model_->GetContainer(proxyIndex(model_->index(0, 0))), nullptr) << "group rows have no job";
  HLV_CONTAINER* a = member(0, 0);
  HLV_CONTAINER* c = member(1, 0);
  ASSERT_NE(a, nullptr);
  showExpanded();
  saveScreenshot(view_.get(), "three_jobs");

  NestingProbe probe(model_.get());
  update({makeJob("A", "s1", 10), makeJob("C", "s2", 30)});
  EXPECT_EQ(shape(), QStringList({"s1: A", "s2: C"}));
  EXPECT_EQ(member(0, 0), a) << "A keeps its row and container";
  EXPECT_EQ(member(1, 0), c);
  EXPECT_EQ(hlvContainerInternalGetUint(a, kFrames), 10u) << "with the new values";

  // A null or empty list changes nothing.
  QSignalSpy changes(model_.get(), &QAbstractItemModel::dataChanged);
  QSignalSpy removals(model_.get(), &QAbstractItemModel::rowsRemoved);
  model_->UpdateContainerList(nullptr);
  update({});
  EXPECT_EQ(shape(), QStringList({"s1: A", "s2: C"}));
  EXPECT_EQ(changes.count() + removals.count(), 0);

  // C moves to a scene of its own: its old group empties and goes.
  update({makeJob("A", "s1"), makeJob("C", "s3")});
  EXPECT_EQ(shape(), QStringList({"s1: A", "s3: C"}));
  EXPECT_NE(member(1, 0), c) << "a new row under the new group";
  EXPECT_LE(probe.deepest, 1) << "notifications never nest";
  saveScreenshot(view_.get(), "moved");
}

TEST_F(TreeUpdate, AGoneGroupGoesWithItsRowsInOneNotification) {
  update({makeJob("A", "s1"), makeJob("B", "s1"), makeJob("C", "s2"), makeJob("D", "s2"), makeJob("E", "s3")});
  view_->expandAll();
  // Indexes the proxy and the view keep across the removal.
  auto* proxy = view_->model();
  QPersistentModelIndex goneMember(proxyIndex(model_->index(1, 0, model_->index(0, 0))));
  QPersistentModelIndex keptMember(proxyIndex(model_->index(1, 0, model_->index(1, 0))));
  QPersistentModelIndex keptGroup(proxyIndex(model_->index(2, 0)));
  const size_t live = liveContainers();
  NestingProbe probe(model_.get());
  QSignalSpy removals(model_.get(), &QAbstractItemModel::rowsRemoved);

  update({makeJob("C", "s2"), makeJob("E", "s3")});
  EXPECT_EQ(shape(), QStringList({"s2: C", "s3: E"}));
  EXPECT_EQ(probe.deepest, 1);
  EXPECT_EQ(removals.count(), 2) << "group s1 with its subtree, then D under s2";
  EXPECT_FALSE(goneMember.isValid());
  ASSERT_TRUE(keptGroup.isValid());
  EXPECT_EQ(keptGroup.data().toString(), "s3");
  EXPECT_FALSE(keptMember.isValid()) << "D went";
  EXPECT_EQ(proxy->rowCount(), 2);
  EXPECT_EVENTUALLY_QT(liveContainers() == live - 4) << "s1, A, B and D are freed";

  model_->Clear();
  EXPECT_EQ(model_->rowCount(), 0);
  EXPECT_EVENTUALLY_QT(liveContainers() == live - 8);
}

TEST_F(TreeUpdate, OneNameInAGroupGivesOneRowWithTheLaterValues) {
  update({makeJob("A", "s1", 1), makeJob("A", "s1", 2), makeJob("A", "s2", 3)});
  EXPECT_EQ(shape(), QStringList({"s1: A", "s2: A"})) << "names are told apart within their group only";
  EXPECT_EQ(hlvContainerInternalGetUint(member(0, 0), kFrames), 2u);
  update({makeJob("A", "s1", 4), makeJob("A", "s1", 5)});
  EXPECT_EQ(shape(), QStringList({"s1: A"}));
  EXPECT_EQ(hlvContainerInternalGetUint(member(0, 0), kFrames), 5u);
}

namespace {

struct CallbackLog {
  std::vector<std::string> groups;
  std::map<std::string, int> membersSeen;
  std::map<std::string, int> rowsBefore;  // member rows already shown when called
  CTreeViewModel* model = nullptr;
};
CallbackLog* g_log = nullptr;

void recordGroup(HLV_CONTAINER* group, HLV_LIST* members) {
  const std::string name = hlvContainerInternalGetStr(group, kJob);
  g_log->groups.push_back(name);
  g_log->membersSeen[name] = static_cast<int>(hlvListCount(members));
  for (int g = 0; g < g_log->model->rowCount(); ++g) {
    const QModelIndex index = g_log->model->index(g, 0);
    if (index.data().toString().toStdString() == name) g_log->rowsBefore[name] = g_log->model->rowCount(index);
  }
  // The owner sums its members into the group row.
  uint32_t total = 0;
  HLV_LIST_POS pos = nullptr;
  if (hlvListLock(members)) {
    while (void* item = hlvListNext(members, &pos))
      total += hlvContainerInternalGetUint(static_cast<HLV_CONTAINER*>(item), kFrames);
    hlvListUnlock(members);
  }
  hlvContainerSet(group, kFrames, total);
}

}  // namespace

TEST_F(TreeUpdate, TheGroupCallbackRunsOncePerGroupBeforeItsMembersOnCopies) {
  CallbackLog log;
  log.model = model_.get();
  g_log = &log;
  model_->groupCallback = recordGroup;
  const size_t live = liveContainers();
  update({makeJob("A", "s1", 1), makeJob("B", "s1", 2), makeJob("C", "s2", 4)});
  EXPECT_EQ(log.groups, (std::vector<std::string>{"s1", "s2"}));
  EXPECT_EQ(log.membersSeen, (std::map<std::string, int>{{"s1", 2}, {"s2", 1}}));
  EXPECT_EQ(log.rowsBefore, (std::map<std::string, int>{{"s1", 0}, {"s2", 0}}));
  EXPECT_EQ(model_->index(0, 1).data().toString(), "3") << "the callback's total shows in the group row";
  EXPECT_EVENTUALLY_QT(liveContainers() == live + 5) << "only the five rows' containers stay";

  log = CallbackLog{{}, {}, {}, model_.get()};
  update({makeJob("A", "s1", 1), makeJob("B", "s1", 2), makeJob("D", "s1", 8)});
  EXPECT_EQ(log.groups, (std::vector<std::string>{"s1"}));
  EXPECT_EQ(log.rowsBefore["s1"], 2) << "called before D's row is added";
  EXPECT_EQ(model_->index(0, 1).data().toString(), "11");
  g_log = nullptr;
}

TEST_F(TreeUpdate, KeysOfOtherTypesNeverMatch) {
  model_ = std::make_unique<CTreeViewModel>();
  view_ = std::make_unique<QTreeView>();
  addStandardColumns();
  attach(nullptr, nullptr, kSerial);
  auto job = [](const char* name) {
    HLV_CONTAINER* record = makeJob(name, "s1");
    hlvContainerSetUint64(record, kSerial, 7);
    return record;
  };
  update({job("A"), job("B")});
  ASSERT_EQ(model_->rowCount(), 2) << "every record is a group of its own";
  EXPECT_EQ(model_->rowCount(model_->index(0, 0)), 0) << "and a member of none";
  auto* first = model_->index(0, 0).internalPointer();
  update({job("A"), job("B")});
  EXPECT_EQ(model_->rowCount(), 2);
  EXPECT_NE(model_->index(0, 0).internalPointer(), first) << "every update replaces the rows";
}

TEST_F(TreeUpdate, TheViewMayGoBeforeTheModel) {
  update({makeJob("A", "s1")});
  view_.reset();
  update({makeJob("A", "s1"), makeJob("B", "s2")});
  EXPECT_EQ(shape(), QStringList({"s1: A", "s2: B"}));
  EXPECT_TRUE(model_->GetSelectedRows().isEmpty());
  model_->RefreshAll();
}
