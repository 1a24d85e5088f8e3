// The submission dialog holds a page for every application of the farm:
// choosing each of the 22 in the application list shows its own page.
#include <gtest/gtest.h>

#include <QComboBox>
#include <string>

#include "kestrin/submission/dialog_job_submit.h"
#include "tarvelon/names/app_types.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/screenshot.h"

namespace {

const struct {
  uint32_t id;
  const char* page;
} kPages[] = {
    {1, "DialogJobApp_Maya"},       {2, "DialogJobApp_Blender"},     {3, "DialogJobApp_3DSMAX"},
    {8, "DialogJobApp_AE"},         {9, "DialogJobApp_TarvelonVer"}, {14, "DialogJobApp_Terragen"},
    {16, "DialogJobApp_Maxwell"},   {17, "DialogJobApp_C4D"},        {18, "DialogJobApp_Vray"},
    {20, "DialogJobApp_Vue"},       {21, "DialogJobApp_XSI"},        {22, "DialogJobApp_Modo"},
    {23, "DialogJobApp_Nuke"},      {28, "DialogJobApp_Lightwave"},  {30, "DialogJobApp_Arnold"},
    {31, "DialogJobApp_Synchro"},   {32, "DialogJobApp_Redshift"},   {33, "DialogJobApp_Houdini"},
    {34, "DialogJobApp_KeyShot"},   {35, "DialogJobApp_Daz3d"},      {36, "DialogJobApp_Octane"},
    {39, "DialogJobApp_UnrealEngine"},
};

}  // namespace

class EveryPageTest : public SubmissionTest {};

TEST_F(EveryPageTest, EachApplicationShowsItsOwnPage) {
  QStringList profiles;
  for (const auto& p : kPages) profiles << QString("P%1:%2").arg(p.id).arg(appTypeDisplayName(p.id));
  DialogJobSubmit* dialog = opener.open(nullptr, profiles);
  auto* templates = dialog->findChild<QComboBox*>("comboBoxTemplates");
  ASSERT_EQ(static_cast<int>(std::size(kPages)), templates->count());
  for (int at = 0; at < templates->count(); ++at) {
    templates->setCurrentIndex(at);
    const auto& p = kPages[at];
    EXPECT_EQ(p.id, templates->itemData(at).toUInt());
    ASSERT_NE(nullptr, dialog->page()) << p.id;
    EXPECT_STREQ(p.page, dialog->page()->metaObject()->className()) << p.id;
    EXPECT_STREQ(p.page, dialog->page()->objectName().toUtf8().constData()) << p.id;
    saveScreenshot(dialog, QString("every_page_%1").arg(p.id));
  }
  EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join("\n").toStdString();
}
