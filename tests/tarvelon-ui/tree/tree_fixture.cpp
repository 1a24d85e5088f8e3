#include "tests/tarvelon-ui/tree/tree_fixture.h"

#include <QAbstractItemModelTester>
#include <QTest>
#include <iterator>

namespace {

const HLV_CONTAINER_FIELD kFields[] = {
    {kJob, "JobId", 0},     {kScene, "ShotName", 0},      {kFrames, "Frames", 0}, {kDelta, "Delta", 0},
    {kBytes, "Bytes", 0},   {kProgress, "Progress", 0},   {kSerial, "Serial", 0},
};
const HLV_CONTAINER_LAYOUT kRecord = {"TREE_TEST_JOB", 0, kFields, std::size(kFields)};

}  // namespace

HLV_CONTAINER* makeJob(const std::string& job, const std::string& scene, uint32_t frames) {
  HLV_CONTAINER* record = hlvContainerCreateLayout(&kRecord);
  hlvContainerSet(record, kJob, job.c_str());
  hlvContainerSet(record, kScene, scene.c_str());
  hlvContainerSet(record, kFrames, frames);
  return record;
}

HLV_LIST* makeList(const std::vector<HLV_CONTAINER*>& containers) {
  HLV_LIST* list = hlvContainerListCreate();
  for (HLV_CONTAINER* container : containers) hlvListAdd(list, container);
  return list;
}

void TreeFixture::SetUp() {
  HomeTest::SetUp();
  view_ = std::make_unique<QTreeView>();
  view_->resize(640, 300);
  model_ = std::make_unique<CTreeViewModel>();
}

void TreeFixture::TearDown() {
  model_.reset();
  view_.reset();
  HomeTest::TearDown();
}

void TreeFixture::addStandardColumns() {
  model_->AddColumn(kJob, "Scene name/Job Identifier", "Job",
                    VIEW_COLUMN_ALIGN_LEFT | VIEW_COLUMN_ALIGN_RIGHT | VIEW_COLUMN_SHOWN);
  model_->AddColumn(kFrames, "Frames", "Frames rendered", VIEW_COLUMN_ALIGN_RIGHT | VIEW_COLUMN_SHOWN);
  model_->AddColumn(kDelta, "Delta", "Change", VIEW_COLUMN_SHOWN);
  model_->AddColumn(kBytes, "Bytes", "Bytes moved",
                    VIEW_COLUMN_ALIGN_CENTER | VIEW_COLUMN_ALIGN_RIGHT | VIEW_COLUMN_SHOWN);
  model_->AddColumn(kProgress, "Progress", "Done", VIEW_COLUMN_PAINTED_PROGRESS | VIEW_COLUMN_SHOWN);
}

void TreeFixture::attach(TreeDisplayCallback callback, void* user, HLV_CONTAINER_OID groupKey) {
  model_->SetupView(kJob, groupKey, view_.get(), callback, user);
  using Mode = QAbstractItemModelTester::FailureReportingMode;
  new QAbstractItemModelTester(model_.get(), Mode::Fatal, model_.get());
  new QAbstractItemModelTester(view_->model(), Mode::Fatal, view_->model());
}

void TreeFixture::update(const std::vector<HLV_CONTAINER*>& records) {
  HLV_LIST* list = makeList(records);
  model_->UpdateContainerList(list);
  hlvContainerListDestroy(list);
}

QStringList TreeFixture::shape() const {
  QStringList groups;
  for (int g = 0; g < model_->rowCount(); ++g) {
    const QModelIndex group = model_->index(g, 0);
    QString text = group.data().toString() + ":";
    for (int m = 0; m < model_->rowCount(group); ++m) text += " " + model_->index(m, 0, group).data().toString();
    groups << text;
  }
  return groups;
}

void TreeFixture::showExpanded() {
  view_->expandAll();
  view_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
}
