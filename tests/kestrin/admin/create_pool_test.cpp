// "Create Render Pool": the figures of the chosen VM profile, the prefix
// rules, the typed confirmation and what reaches the farm.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "cloudapi/core/cloud_api.h"
#include "halvex/container/container.h"
#include "halvex/core/store.h"
#include "kestrin/admin/dialog_render_farm.h"
#include "kestrin/admin/dialog_render_farm_create_pool.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/dialog_factories.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/layouts/requests.h"
#include "tests/kestrin/admin/admin_fixture.h"
#include "tests/support/qt/list_clicks.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace {

AdminAccount poolAccount() {
  AdminAccount account;
  account.flags = kPoolManagementFlag;
  account.pools = {{"render01", "n1"}, {"render02", "n2"}};
  account.hasVmProfiles = true;
  account.vmProfiles = {
      farmRecord({{VM_PROFILE_NAME, "gpu-small"}, {VM_PROFILE_DESCRIPTION, "Small GPU box"}, {VM_PROFILE_CORES, 8u},
                  {VM_PROFILE_MEMORY_GB, "32"}, {VM_PROFILE_GPU_COUNT, 1u}, {VM_PROFILE_GPU_TYPE, "rtx a4000"},
                  {VM_PROFILE_IDLE_SHUTDOWN_SECONDS, 1799u}, {VM_PROFILE_CREDITS_PER_HOUR, 2.5}}),
      farmRecord({{VM_PROFILE_NAME, "CPU-Only"}, {VM_PROFILE_DESCRIPTION, "CPU box"}, {VM_PROFILE_CORES, 64u},
                  {VM_PROFILE_MEMORY_GB, "256"}, {VM_PROFILE_IDLE_SHUTDOWN_SECONDS, 3600u},
                  {VM_PROFILE_CREDITS_PER_HOUR, 1.25}}),
  };
  return account;
}

QString labelText(QWidget* dialog, const char* name) { return dialog->findChild<QLabel*>(name)->text(); }

}  // namespace

class CreatePool : public AdminTest {
 protected:
  void TearDown() override {
    if (window()->tabDialog(ShellDialog::RenderFarm)) window()->form()->actionRender_Farm->trigger();
    AdminTest::TearDown();
  }
  void setField(QWidget* dialog, const char* name, const QString& text) {
    dialog->findChild<QLineEdit*>(name)->setText(text);
  }
  void choose(QWidget* dialog, const char* combo, const QString& text) {
    dialog->findChild<QComboBox*>(combo)->setCurrentText(text);
  }
};

TEST_F(CreatePool, FromThePageItShowsTheChosenProfilesFigures) {
  signInAs("pool-figures", poolAccount());
  window()->form()->actionRender_Farm->trigger();
  auto* page = qobject_cast<DialogRenderFarm*>(window()->tabDialog(ShellDialog::RenderFarm));
  ASSERT_NE(page, nullptr);
  window()->form()->tabWidgetMain->setCurrentWidget(page);
  ASSERT_FALSE(page->findChild<QPushButton*>("pushButtonCreatePool")->isHidden());
  saveScreenshot(page, "page");

  bool checked = false;
  const bool found = driveModal([&] { clickButton(page, "pushButtonCreatePool"); },
                                [] { return qobject_cast<DialogRenderFarmCreatePool*>(activeModal()); },
                                [&](QWidget* dialog) {
                                  EXPECT_EQ(dialog->windowTitle(), "Create Render Pool");
                                  EXPECT_EQ(labelText(dialog, "labelCores"), "8");
                                  EXPECT_EQ(labelText(dialog, "labelMemory"), "32");
                                  EXPECT_EQ(labelText(dialog, "labelGPU"), "RTX A4000");
                                  EXPECT_EQ(labelText(dialog, "labelRenderCredits"), "2.50");
                                  EXPECT_EQ(labelText(dialog, "labelSpecs"),
                                            "\n   Small GPU box\n\n   Cores: 8   Memory: 32 GB    Idle Shutdown: 29 "
                                            "mins\n\n   GPUs: 1   Type: rtx a4000\n\n   Credits Per Hour: 2.500\n\n");
                                  EXPECT_EQ(dialog->findChild<QComboBox*>("comboBoxPool")->count(), 2);
                                  saveScreenshot(dialog);
                                  // A profile without a GPU type.
                                  choose(dialog, "comboBoxVmProfiles", "CPU-Only");
                                  EXPECT_EQ(labelText(dialog, "labelGPU"), "N/A");
                                  EXPECT_EQ(labelText(dialog, "labelCores"), "64");
                                  EXPECT_TRUE(labelText(dialog, "labelSpecs").contains("Idle Shutdown: 60 mins"));
                                  EXPECT_TRUE(labelText(dialog, "labelSpecs").contains("GPUs: 0   Type: \n"));
                                  checked = true;
                                  clickButton(dialog, "pushButton_2");
                                });
  EXPECT_TRUE(found);
  EXPECT_TRUE(checked);
  EXPECT_EQ(countOf(TARVELON_MSG_TYPE_CLIENT_RENDER_FARM_CREATE_POOL), 0u);
}

TEST_F(CreatePool, ThePrefixIsShortPlainAndNotBlank) {
  signInAs("pool-prefix", poolAccount());
  DialogRenderFarmCreatePool dialog(window());
  dialog.show();
  auto* prefix = dialog.findChild<QLineEdit*>("lineEditNodePrefix");
  QTest::keyClicks(prefix, "ab c$de.f-_123456");
  EXPECT_EQ(prefix->text(), "abcdef-_12");

  // Blanks only count as no prefix: nothing is asked or sent.
  prefix->setText("   ");
  clickButton(&dialog, "pushButtonCreatePool");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
  EXPECT_EQ(boxes[0].title, "Create Render Pool");
  EXPECT_EQ(boxes[0].text, "No node prefix specified !!");
  EXPECT_TRUE(textQuestions.empty());
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(countOf(TARVELON_MSG_TYPE_CLIENT_RENDER_FARM_CREATE_POOL), 0u);
}

TEST_F(CreatePool, OnlyTheExactConfirmationSendsTheRequest) {
  signInAs("pool-confirm", poolAccount());
  DialogRenderFarmCreatePool dialog(window());
  dialog.show();
  setField(&dialog, "lineEditCount", "3");
  setField(&dialog, "lineEditNodePrefix", " shot ");
  choose(&dialog, "comboBoxPool", "render01");

  const std::pair<bool, QString> mismatches[] = {
      {true, "allocate 3 nodes"}, {true, "Allocate 3 nodes "}, {false, "Allocate 3 nodes"}};
  for (const auto& answer : mismatches) {
    SCOPED_TRACE(answer.second.toStdString());
    boxes.clear();
    textAnswers = {answer};
    clickButton(&dialog, "pushButtonCreatePool");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Confirmation mismatch !!");
    EXPECT_TRUE(dialog.isVisible());
  }
  EXPECT_EQ(countOf(TARVELON_MSG_TYPE_CLIENT_RENDER_FARM_CREATE_POOL), 0u);
  EXPECT_EQ(textQuestions.back(), "Enter \"Allocate 3 nodes\" text to create render pool.\n");

  boxes.clear();
  textAnswers = {{true, "Allocate 3 nodes"}};
  clickButton(&dialog, "pushButtonCreatePool");
  auto sent = requestsOf(TARVELON_MSG_TYPE_CLIENT_RENDER_FARM_CREATE_POOL);
  ASSERT_EQ(sent.size(), 1u);
  HLV_CONTAINER* request = sent[0].get();
  EXPECT_EQ(requestText(request, RENDER_POOL_REQUEST_CID), g_sessionCid.toStdString());
  EXPECT_EQ(requestText(request, RENDER_POOL_REQUEST_KXD), upperCase("pool-confirm"));
  EXPECT_EQ(requestText(request, RENDER_POOL_REQUEST_LID), kAdminLease);
  EXPECT_EQ(requestText(request, RENDER_POOL_REQUEST_NAME), "RENDER01");
  EXPECT_EQ(requestText(request, RENDER_POOL_REQUEST_VM_PROFILE), "gpu-small");
  EXPECT_EQ(hlvContainerInternalGetUint(request, RENDER_POOL_REQUEST_NODE_COUNT), 3u);
  EXPECT_EQ(requestText(request, RENDER_POOL_REQUEST_NODE_PREFIX), "shot");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "\nRequest submitted successfully !!!\n\nNote: It may take a few minutes for nodes to startup.    \n\n");
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), 1);
}

TEST_F(CreatePool, ACountThatIsNoNumberAsksForZeroNodes) {
  signInAs("pool-count", poolAccount());
  DialogRenderFarmCreatePool dialog(window());
  dialog.show();
  setField(&dialog, "lineEditCount", "many");
  setField(&dialog, "lineEditNodePrefix", "n");
  clickButton(&dialog, "pushButtonCreatePool");
  ASSERT_EQ(textQuestions.size(), 1u);
  EXPECT_EQ(textQuestions[0], "Enter \"Allocate 0 nodes\" text to create render pool.\n");
}

TEST_F(CreatePool, WithoutAFarmTheStatusIsShownAndTheDialogStays) {
  signInAs("pool-no-farm", poolAccount());
  DialogRenderFarmCreatePool dialog(window());
  dialog.show();
  setField(&dialog, "lineEditNodePrefix", "shot");
  signOut();
  textAnswers = {{true, "Allocate 1 nodes"}};
  clickButton(&dialog, "pushButtonCreatePool");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Create Render Pool");
  CStore store;
  EXPECT_EQ(boxes[0].text, QString::fromUtf8(zqvCloudStatusText(ZQV_CLOUD_STATUS_NO_CONNECTION, &store)));
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_EQ(countOf(TARVELON_MSG_TYPE_CLIENT_RENDER_FARM_CREATE_POOL), 0u);
}
