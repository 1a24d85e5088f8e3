// "Cloud Render Farm Calculator": the estimate over the farm's nodes, the
// render queues' prices, and the stored PPI of a benchmark run.
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstring>
#include <endian.h>

#include "halvex/container/container.h"
#include "halvex/platform/registry/registry.h"
#include "kestrin/admin/dialog_calculator.h"
#include "kestrin/admin/dialog_ppi.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tests/kestrin/admin/admin_fixture.h"
#include "tests/support/qt/list_clicks.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace {

constexpr uint32_t kDollars = 1;
constexpr uint32_t kStudioAdminFlag = 0x1, kShowCreditsFlag = 0x2;

// The farm's render rate: the credit's base price and, unless `table` is
// off, the queues' multipliers as little-endian doubles.
TestFarmRecord renderRate(double base, const std::vector<double>& multipliers, bool table = true) {
  HLV_CONTAINER* rate = testFarmMake({{RENDER_RATE_CREDIT_PRICE, base}});
  if (table) {
    std::vector<uint64_t> words;
    for (double multiplier : multipliers) {
      uint64_t bits = 0;
      std::memcpy(&bits, &multiplier, sizeof bits);
      words.push_back(htole64(bits));
    }
    hlvContainerDeclare(rate, RENDER_RATE_QUEUE_MULTIPLIERS);
    hlvContainerBinarySet(rate, RENDER_RATE_QUEUE_MULTIPLIERS, words.data(), words.size() * sizeof(uint64_t));
  }
  return testFarmRecord(rate);
}

std::vector<TestFarmRecord> nodesOf(std::initializer_list<uint32_t> ppis) {
  std::vector<TestFarmRecord> nodes;
  int n = 0;
  for (uint32_t ppi : ppis) {
    const std::string name = "node-" + std::to_string(++n);
    nodes.push_back(farmRecord({{PPI_NODE_NAME, name.c_str()}, {PPI_NODE_PPI, ppi}}));
  }
  return nodes;
}

QString field(QWidget* dialog, const char* name) { return dialog->findChild<QLineEdit*>(name)->text(); }
void setField(QWidget* dialog, const char* name, const char* text) { dialog->findChild<QLineEdit*>(name)->setText(text); }
QString bottomLabel(QWidget* dialog) { return dialog->findChild<QLabel*>("labelBottomLabel")->text(); }

QStringList comboTexts(QWidget* dialog) {
  auto* box = dialog->findChild<QComboBox*>("comboBoxPriority");
  QStringList texts;
  for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
  return texts;
}

void storePpi(const char* text) { hlvRegistrySetString(g_registryRoot, "CalcPPIIndex", text); }

QString storedPpi() {
  char buffer[HLV_REGISTRY_TEXT_MAX] = {};
  const char* text = hlvRegistryGetString(g_registryRoot, "CalcPPIIndex", buffer);
  return text ? QString::fromUtf8(text) : QString();
}

}  // namespace

class Calculator : public AdminTest {
 protected:
  // Signs in with the enabled queues and dollar prices; the rate is the
  // farm's answer to 300.
  void signInWith(const std::string& kxd, uint32_t queueMask, TestFarmRecord rate, uint32_t flags = 0) {
    service().with([&](TestFarmServiceState& state) {
      state.renderRate = rate;
      state.queueAnswer = [](HLV_CONTAINER* answer) {
        hlvContainerDeclare(answer, QUEUE_LIST_CURRENCY);
        testFarmSet(answer, QUEUE_LIST_CURRENCY, kDollars);
      };
    });
    AdminAccount account;
    account.queueMask = queueMask;
    account.flags = flags;
    signInAs(kxd, account);
    ASSERT_EVENTUALLY_QT(g_currencyType == kDollars);
  }
};

TEST_F(Calculator, TheEstimateSpreadsTheFramesOverTheNodes) {
  signInWith("calc-estimate", 0x1, renderRate(0.5, std::vector<double>(25, 1.0)));
  struct Case {
    std::vector<TestFarmRecord> nodes;
    const char* stored;
    const char* frames;
    const char* minutes;
    const char* localTime;
    const char* jobTime;
    const char* credits;  // null: not looked at
    const char* times;
  };
  const Case cases[] = {
      // 25 frames of 300 s per node at half the local time each.
      {nodesOf({20000, 20000, 20000, 20000}), "10000", "100", "5", "08h 20m 00s", "01h 02m 30s (worst case)", "8.33",
       "8.00"},
      // Two frames: the two fastest nodes, one frame each.
      {nodesOf({40000, 10000, 20000}), "10000", "2", "5", "10m 00s", "01m 15s - 02m 30s", "0.17", "7.00"},
      {nodesOf({20000, 20000, 20000, 20000}), "80000", "100", "5", "08h 20m 00s", "08h 20m 00s (worst case)", "66.67",
       "1.00"},
      // A node of PPI 0 takes no frames and adds nothing.
      {nodesOf({20000, 0}), "10000", "2", "5", "10m 00s", "05m 00s (worst case)", "0.17", "2.00"},
      // Beyond what a duration text spans.
      {nodesOf({20000, 20000, 20000, 20000}), "10000", "4000000", "2000", "-", "- (worst case)", nullptr, "8.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.frames) + " frames of " + c.minutes + " min, stored " + c.stored);
    setPpiTable(c.nodes);
    storePpi(c.stored);
    DialogCalculator dialog(window());
    dialog.show();
    EXPECT_EQ(field(&dialog, "lineEditPPI"), uiFormat("%.2f", QString(c.stored).toUInt() / 10000.0));
    setField(&dialog, "lineEditFrameCount", c.frames);
    setField(&dialog, "lineEditFrameTime", c.minutes);
    EXPECT_EQ(field(&dialog, "lineEditTotalRenderTime"), c.localTime);
    EXPECT_EQ(field(&dialog, "lineEditEstRenderTime"), c.jobTime);
    if (c.credits) {
      EXPECT_EQ(field(&dialog, "lineEditEstRenderCredits"), c.credits);
    }
    EXPECT_EQ(bottomLabel(&dialog),
              QString("Render farm provides %1 times more rendering performance than this computer.").arg(c.times));
    if (&c == &cases[0]) {
      EXPECT_EQ(field(&dialog, "lineEditEstRenderCost"), "$4.17 @ $0.50 per render credit ");
      saveScreenshot(&dialog);
    }
  }
}

TEST_F(Calculator, TheDefaultsShowEightHoursOfLocalRendering) {
  // A studio administrator who sees credits has the calculator in the menu.
  signInWith("calc-defaults", 0x1, renderRate(0.5, {1.0}), kStudioAdminFlag | kShowCreditsFlag);
  setPpiTable(nodesOf({20000}));
  storePpi("10000");
  EXPECT_EVENTUALLY_QT(window()->form()->actionRender_Farm_Calculator->isVisible() &&
                       window()->form()->actionRender_Farm_Calculator->isEnabled());
  DialogCalculator dialog(window());
  EXPECT_EQ(field(&dialog, "lineEditFrameCount"), "100");
  EXPECT_EQ(field(&dialog, "lineEditFrameTime"), "5");
  EXPECT_EQ(field(&dialog, "lineEditTotalRenderTime"), "08h 20m 00s");
  // Inputs that allow no estimate leave the last one.
  const QString estimate = field(&dialog, "lineEditEstRenderTime");
  EXPECT_FALSE(estimate.isEmpty());
  setField(&dialog, "lineEditFrameCount", "0");
  EXPECT_EQ(field(&dialog, "lineEditEstRenderTime"), estimate);
}

TEST_F(Calculator, EnabledQueuesWithTheirMultipliersPriceTheCredits) {
  std::vector<double> rising;
  for (int i = 0; i < 25; ++i) rising.push_back(1.0 + i * 0.5);
  struct Case {
    const char* kxd;
    uint32_t mask;
    TestFarmRecord rate;
    QStringList items;
    int choose;  // the item made current, -1: none
    const char* cost;
  };
  const Case cases[] = {
      {"calc-queues", 0x5, renderRate(0.5, rising), {"PRIORITY 00 ($0.50/rc)", "PRIORITY 02 ($1.00/rc)"}, 1,
       "$8.33 @ $1.00 per render credit "},
      {"calc-no-queue", 0, renderRate(0.5, rising), {}, -1, "$0.00 @ $0.00 per render credit "},
      // A table of three doubles prices three queues.
      {"calc-short-table", 0x1FFFFFF, renderRate(0.5, {1.0, 2.0, 3.0}),
       {"PRIORITY 00 ($0.50/rc)", "PRIORITY 01 ($1.00/rc)", "PRIORITY 02 ($1.50/rc)"}, 0,
       "$4.17 @ $0.50 per render credit "},
      {"calc-no-table", 0x1, renderRate(0.5, {}, false), {}, -1, "$4.17 @ $0.50 per render credit "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kxd);
    signInWith(c.kxd, c.mask, c.rate);
    setPpiTable(nodesOf({20000, 20000, 20000, 20000}));
    storePpi("10000");
    DialogCalculator dialog(window());
    EXPECT_EQ(comboTexts(&dialog), c.items);
    if (c.choose >= 0) dialog.findChild<QComboBox*>("comboBoxPriority")->setCurrentIndex(c.choose);
    EXPECT_EQ(field(&dialog, "lineEditEstRenderCost"), c.cost);
    signOut();
  }
}

TEST_F(Calculator, ARunStoresItsIndexAndCannotBeCancelled) {
  signInWith("calc-run", 0x1, renderRate(0.5, {1.0}));
  setPpiTable(nodesOf({20000}));
  storePpi("no number");
  DialogCalculator dialog(window());
  dialog.show();
  EXPECT_FALSE(dialog.findChild<QGroupBox*>("groupBoxFrameInfo")->isEnabled());
  EXPECT_FALSE(dialog.findChild<QGroupBox*>("groupBoxRenderEst")->isEnabled());
  EXPECT_TRUE(field(&dialog, "lineEditPPI").isEmpty());

  boxAnswer = QMessageBox::No;
  clickButton(&dialog, "pushButtonGeneratePPI");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Generate PPI Index");
  EXPECT_FALSE(dialog.worker().isRunning());
  EXPECT_EQ(bottomLabel(&dialog), "------");

  boxAnswer = QMessageBox::Yes;
  clickButton(&dialog, "pushButtonGeneratePPI");
  ASSERT_TRUE(dialog.worker().isRunning());
  EXPECT_EQ(bottomLabel(&dialog), "Generating PPI index. Please do not use your computer .... test time: ~2mins");
  EXPECT_FALSE(dialog.findChild<QPushButton*>("pushButton_2")->isEnabled());
  dialog.close();
  EXPECT_TRUE(dialog.isVisible());
  // A second press asks again and starts nothing.
  clickButton(&dialog, "pushButtonGeneratePPI");
  EXPECT_EQ(boxes.size(), 3u);

  ASSERT_EVENTUALLY_QT(boxes.size() == 4);
  const uint32_t ppi = benchmarkIndexOfRatings();
  ASSERT_NE(ppi, 0u);
  EXPECT_EQ(storedPpi(), QString::number(ppi));
  EXPECT_EQ(field(&dialog, "lineEditPPI"), uiFormat("%.2f", ppi / 10000.0));
  EXPECT_EQ(boxes[3].text, uiFormat("PPI generation has completed. Your computer's PPI index is: %.2f", ppi / 10000.0));
  EXPECT_TRUE(dialog.findChild<QGroupBox*>("groupBoxFrameInfo")->isEnabled());
  EXPECT_TRUE(dialog.findChild<QPushButton*>("pushButton_2")->isEnabled());
  saveScreenshot(&dialog);
  clickButton(&dialog, "pushButton_2");
  EXPECT_FALSE(dialog.isVisible());
}
