/*
 * Builds records and container lists, and puts a table model behind a real QTableView so that
 * tests can compare what the model holds with what the view shows. SetUp makes the pair,
 * addStandardColumns and attach join them, and fill appends rows. The text helpers then read
 * either model_ in source order or view_->model(), the sort proxy, in shown order; the second
 * route needs attach first.
 */
#include "tests/tarvelon-ui/table/table_fixture.h"

#include <QItemSelectionModel>
#include <QSortFilterProxyModel>
#include <QTest>
#include <iterator>

namespace {

const HLV_CONTAINER_FIELD kFields[] = {
    {kName, "Name", 0},         {kFrames, "Frames", 0},     {kDelta, "Delta", 0},
    {kBytes, "Bytes", 0},       {kProgress, "Progress", 0}, {kVersion, "Version", 0},
    {kId, "Id", 0},             {kBlob, "Blob", 0},
};
const HLV_CONTAINER_LAYOUT kRecord = {"TABLE_TEST_RECORD", 0, kFields, std::size(kFields)};

}  // namespace

HLV_CONTAINER* makeRecord(const std::string& name, uint32_t frames, uint32_t id) {
  HLV_CONTAINER* record = hlvContainerCreateLayout(&kRecord);
  hlvContainerSet(record, kName, name.c_str());
  hlvContainerSet(record, kFrames, frames);
  hlvContainerSet(record, kId, id);
  return record;
}

HLV_LIST* makeList(const std::vector<HLV_CONTAINER*>& containers) {
  HLV_LIST* list = hlvContainerListCreate();
  for (HLV_CONTAINER* container : containers) hlvListAdd(list, container);
  return list;
}

void TableFixture::SetUp() {
  HomeTest::SetUp();
  view_ = std::make_unique<QTableView>();
  view_->resize(720, 260);
  model_ = std::make_unique<CTableViewModel>();
}

void TableFixture::TearDown() {
  model_.reset();
  view_.reset();
  HomeTest::TearDown();
}

// The order of these calls gives the column positions that the text helpers take: viewTexts(1)
// reads Frames, and the object id kFrames plays no part there.
void TableFixture::addStandardColumns() {
  model_->AddColumn(kName, "Name", "Job name", VIEW_COLUMN_ALIGN_LEFT);
  model_->AddColumn(kFrames, "Frames", "Frames rendered", VIEW_COLUMN_ALIGN_LEFT | VIEW_COLUMN_ALIGN_RIGHT);
  model_->AddColumn(kDelta, "Delta", "Change", VIEW_COLUMN_ALIGN_RIGHT);
  model_->AddColumn(kBytes, "Bytes", "Bytes moved", VIEW_COLUMN_ALIGN_CENTER | VIEW_COLUMN_ALIGN_RIGHT);
  model_->AddColumn(kProgress, "Progress", "Done", 0);
}

void TableFixture::attach(HLV_CONTAINER_OID uniqueKey, ViewDisplayCallback callback, void* user,
                          bool testers) {
  model_->SetupView(uniqueKey, view_.get(), callback, user);
  if (!testers) return;
  using Mode = QAbstractItemModelTester::FailureReportingMode;
  // Each tester is a child of the model it watches and is deleted with it. In Fatal mode a broken
  // model rule ends the process instead of failing one test. The second tester has to wait for
  // SetupView, which gives the view its proxy.
  new QAbstractItemModelTester(model_.get(), Mode::Fatal, model_.get());
  new QAbstractItemModelTester(view_->model(), Mode::Fatal, view_->model());
}

QStringList TableFixture::sourceTexts(int column) const {
  QStringList texts;
  for (int row = 0; row < model_->rowCount(); ++row) texts << model_->index(row, column).data().toString();
  return texts;
}

QStringList TableFixture::viewTexts(int column) const {
  QStringList texts;
  QAbstractItemModel* shown = view_->model();
  for (int row = 0; row < shown->rowCount(); ++row) texts << shown->index(row, column).data().toString();
  return texts;
}

// A row hidden in the view is still a row of the proxy, so viewTexts lists it and this helper
// leaves it out.
QStringList TableFixture::shownNames() const {
  QStringList names;
  QAbstractItemModel* shown = view_->model();
  for (int row = 0; row < shown->rowCount(); ++row)
    if (!view_->isRowHidden(row)) names << shown->index(row, 0).data().toString();
  return names;
}

void TableFixture::fill(const QStringList& names) {
  std::vector<HLV_CONTAINER*> records;
  for (const QString& name : names) records.push_back(makeRecord(name.toStdString()));
  model_->_addContainerList(makeList(records));
}

void TableFixture::selectSourceRows(const std::vector<HLV_CONTAINER*>& rows) {
  auto* proxy = qobject_cast<QSortFilterProxyModel*>(view_->model());
  ASSERT_NE(proxy, nullptr);
  QItemSelection selection;
  for (HLV_CONTAINER* row : rows) {
    int sourceRow = -1;
    for (int i = 0; i < model_->rowCount(); ++i)
      if (model_->GetRowContainer(i) == row) sourceRow = i;
    ASSERT_GE(sourceRow, 0);
    // The view's selection model works with proxy indexes, so the source row is mapped first; in a
    // sorted view the two row numbers can differ. One index in column 0 is enough, because the
    // Rows flag below widens it to the whole row.
    QModelIndex shown = proxy->mapFromSource(model_->index(sourceRow, 0));
    selection.select(shown, shown);
  }
  view_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TableFixture::showView() {
  view_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
}
