// "Processor Performance Index": the farm's render rate and PPI table, the
// benchmark run, the local row and the rules while a run is under way.
#include <QAction>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "halvex/platform/system/system.h"
#include "kestrin/admin/dialog_calculator.h"
#include "kestrin/admin/dialog_ppi.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "ppi/benchmark/ppi_benchmark.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/admin/admin_fixture.h"
#include "tests/support/qt/list_clicks.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace {

const char* const kDone = "Your computer's PPI index is: ";

QString labelInfo(QWidget* dialog) { return dialog->findChild<QLabel*>("labelInfo")->text(); }
bool runFinished(QWidget* dialog) { return labelInfo(dialog).startsWith(kDone); }

QString ppiText(uint32_t ppi) { return uiFormat("%.2f", ppi / 10000.0); }

// The row's cell of that column as the model shows it.
QString cellText(CTableViewModel* model, const QString& node, int column) {
  for (int row = 0; row < model->rowCount(); ++row)
    if (uiContainerText(model->GetRowContainer(row), PPI_NODE_NAME) == node)
      return model->data(model->index(row, column), Qt::DisplayRole).toString();
  return "<no row>";
}

int rowsNamed(CTableViewModel* model, const QString& node) {
  int count = 0;
  for (int row = 0; row < model->rowCount(); ++row)
    count += uiContainerText(model->GetRowContainer(row), PPI_NODE_NAME) == node;
  return count;
}

// Index in received order of the first request of a type, -1 without one.
int firstIndexOf(const std::vector<TestFarmRequest>& received, uint32_t type) {
  for (size_t i = 0; i < received.size(); ++i)
    if (received[i].header.type == type) return static_cast<int>(i);
  return -1;
}

}  // namespace

class PpiDialog : public AdminTest {};

TEST_F(PpiDialog, ARunListsTheFarmsNodesAndThisComputerInGreen) {
  setPpiTable({farmRecord({{PPI_NODE_NAME, "node-fast"}, {PPI_NODE_CORES, 32u}, {PPI_NODE_CPU_MHZ, 3500u},
                           {PPI_NODE_PPI, 120000u}, {PPI_NODE_CREDITS_PER_HOUR, 12.0}}),
               farmRecord({{PPI_NODE_NAME, "node-slow"}, {PPI_NODE_CORES, 8u}, {PPI_NODE_CPU_MHZ, 2400u},
                           {PPI_NODE_PPI, 20000u}, {PPI_NODE_CREDITS_PER_HOUR, 2.0}})});
  signInAs("ppi-run");
  bool checked = false;
  const bool found = driveModal(
      [&] { window()->form()->actionProcessor_Performace_Index_PPI->trigger(); },
      [] { return qobject_cast<DialogPPI*>(activeModal()); },
      [&](QWidget* window) {
        auto* dialog = static_cast<DialogPPI*>(window);
        EXPECT_EQ(dialog->windowTitle(), "Processor Performance Index");
        EXPECT_TRUE(labelInfo(dialog).isEmpty());
        clickButton(dialog, "pushButtonPPI");
        EXPECT_EQ(labelInfo(dialog), "Please do not use your computer while your PPI index value is being generated....");
        // While it runs, nothing closes the dialog.
        EXPECT_FALSE(dialog->findChild<QPushButton*>("pushButtonPPI")->isEnabled());
        EXPECT_FALSE(dialog->findChild<QPushButton*>("pushButton_2")->isEnabled());
        dialog->close();
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible());
        if (!waitUntilQt([&] { return runFinished(dialog); })) {
          ADD_FAILURE() << "the run did not end";
          return;
        }
        const uint32_t ppi = benchmarkIndexOfRatings();
        ASSERT_NE(ppi, 0u);
        const QString x = ppiText(ppi);
        EXPECT_EQ(labelInfo(dialog),
                  QString("Your computer's PPI index is: %1\n\nBased on your calculated PPI index of %1, your computer "
                          "will consumber %1 render credits per hour if used as a rendering computer.\n")
                      .arg(x));
        CTableViewModel* model = dialog->model();
        EXPECT_EQ(model->rowCount(), 3);
        EXPECT_EQ(cellText(model, "node-fast", 0), "12.00");
        EXPECT_EQ(cellText(model, "node-fast", 3), "3.50 GHz");
        EXPECT_EQ(cellText(model, kPpiLocalNodeName, 0), x);
        EXPECT_EQ(cellText(model, kPpiLocalNodeName, 2), QString::number(hlvSystemGetCpuCount()));
        // The render rate first, then the table, then the run.
        const std::vector<TestFarmRequest> received = farm().received();
        const int rate = firstIndexOf(received, TARVELON_MSG_TYPE_CLOUD_RENDER_RATE_GET);
        const int table = firstIndexOf(received, TARVELON_MSG_TYPE_CLOUD_PPI_LIST);
        EXPECT_GE(rate, 0);
        EXPECT_GT(table, rate);

        // The local name cell: green, its text black.
        auto* view = dialog->findChild<QTableView*>("tableView");
        QModelIndex local;
        for (int row = 0; row < view->model()->rowCount(); ++row)
          if (view->model()->index(row, 1).data().toString() == kPpiLocalNodeName) local = view->model()->index(row, 1);
        ASSERT_TRUE(local.isValid());
        const QRect cell = view->visualRect(local);
        const QImage image = view->viewport()->grab().toImage();
        EXPECT_EQ(QColor(image.pixel(cell.right() - 2, cell.center().y())), QColor(0, 255, 0));
        int dark = 0;
        for (int px = cell.left(); px <= cell.right(); ++px)
          for (int py = cell.top(); py <= cell.bottom(); ++py) {
            const QColor colour(image.pixel(px, py));
            dark += colour.red() < 60 && colour.green() < 60 && colour.blue() < 60;
          }
        EXPECT_GT(dark, 5);
        saveScreenshot(dialog);
        EXPECT_TRUE(dialog->findChild<QPushButton*>("pushButton_2")->isEnabled());
        checked = true;
        clickButton(dialog, "pushButton_2");
      });
  EXPECT_TRUE(found);
  EXPECT_TRUE(checked);
}

TEST_F(PpiDialog, AFarmNodeNamedLikeThisComputerKeepsItsRow) {
  setPpiTable({farmRecord({{PPI_NODE_NAME, kPpiLocalNodeName}, {PPI_NODE_PPI, 50000u}}),
               farmRecord({{PPI_NODE_NAME, "node-a"}, {PPI_NODE_PPI, 20000u}})});
  signInAs("ppi-collision");
  DialogPPI dialog(window());
  dialog.show();
  clickButton(&dialog, "pushButtonPPI");
  ASSERT_EVENTUALLY_QT(dialog.model()->rowCount() == 2);
  // A second press while the run goes on only rewrites the label.
  ASSERT_TRUE(dialog.worker().isRunning());
  dialog.on_pushButtonPPI_clicked();
  EXPECT_EQ(dialog.model()->rowCount(), 2);
  ASSERT_EVENTUALLY_QT(runFinished(&dialog));
  EXPECT_EQ(countOf(TARVELON_MSG_TYPE_CLOUD_PPI_LIST), 1u);
  EXPECT_EQ(rowsNamed(dialog.model(), kPpiLocalNodeName), 1);
  EXPECT_EQ(cellText(dialog.model(), kPpiLocalNodeName, 0), "5.00");

  // A new run starts from an empty table: nothing twice.
  clickButton(&dialog, "pushButtonPPI");
  EXPECT_EQ(dialog.model()->rowCount(), 0);
  ASSERT_EVENTUALLY_QT(!dialog.worker().isRunning() && runFinished(&dialog));
  EXPECT_EQ(dialog.model()->rowCount(), 2);
  EXPECT_EQ(countOf(TARVELON_MSG_TYPE_CLOUD_PPI_LIST), 2u);
}

TEST_F(PpiDialog, ACalculatorRunAtTheSameTimeGivesThisRunZero) {
  setBenchmarkRunSeconds(3);
  signInAs("ppi-shared");
  DialogCalculator calculator(window());
  calculator.show();
  clickButton(&calculator, "pushButtonGeneratePPI");
  ASSERT_EVENTUALLY_QT(ppiRunInProgress() == 1);

  DialogPPI dialog(window());
  dialog.show();
  clickButton(&dialog, "pushButtonPPI");
  ASSERT_EVENTUALLY_QT(runFinished(&dialog));
  EXPECT_TRUE(calculator.worker().isRunning());
  EXPECT_TRUE(labelInfo(&dialog).startsWith("Your computer's PPI index is: 0.00\n\n"));
  EXPECT_EQ(cellText(dialog.model(), kPpiLocalNodeName, 0), "0.00");
  ASSERT_EVENTUALLY_QT(!calculator.worker().isRunning());
}
