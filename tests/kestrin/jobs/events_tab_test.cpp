// The "My Events" tab: the user events the main window receives while it
// is open, their looks, its menu, and the main window's view of an event.
#include <QAbstractProxyModel>
#include <QAction>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>

#include "halvex/container/container.h"
#include "halvex/core/list.h"
#include "kestrin/jobs/dialog_events.h"
#include "kestrin/jobs/dialog_log.h"
#include "kestrin/shell/window/dialog_factories.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/layouts.h"
#include "tests/kestrin/jobs/jobs_fixture.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace {

// Sends user events through the main window's event queue and checks what the events tab keeps of
// them, how it draws them, and what its menu does. An event passes from the queue to the window's
// "last event" line, and to the tab's model if the tab is open. The tests wait on that line, which
// works with the tab open or closed, and then look at the tab. kJobStatus and kLogKind share the
// value 3 but go into different fields, the category and the sub-kind.
constexpr uint32_t kMessage = 1, kJobStatus = 3, kLogKind = 3;

class EventsTab : public JobsTest {
 protected:
  // The hook captures local variables of a test by reference, so it must be gone before anything
  // later can open a message box.
  void TearDown() override {
    uiSetMessageBoxHook(nullptr);
    JobsTest::TearDown();
  }
  // The one action opens a closed tab and closes an open one, so callers check the state first.
  void toggle() { window()->form()->actionShow_Job_Events->trigger(); }
  // A tab opened now, without the rows of earlier tests, and shown.
  DialogEvents* freshTab() {
    // An open tab takes two triggers, one to close it and one to open it again; a closed tab takes
    // one.
    if (window()->tabDialog(ShellDialog::Events)) toggle();
    toggle();
    QWidget* tab = window()->tabDialog(ShellDialog::Events);
    if (tab) window()->form()->tabWidgetMain->setCurrentWidget(tab);
    return qobject_cast<DialogEvents*>(tab);
  }
  void closeTab() {
    if (window()->tabDialog(ShellDialog::Events)) toggle();
  }
  // Through the event thread's queue, as the client's own events go.
  void send(HLV_CONTAINER* event) { ASSERT_TRUE(hlvListAdd(window()->eventThread().userEvents.load(), event)); }
  // Waits until the "last event" line shows the text.
  bool shown(const QString& text) {
    // Looks at the main window's line and not at the tab, so it also works while the tab is
    // closed. The line holds the latest event, so tests wait for the text of the last one they
    // sent.
    return waitUntilQt([&] { return window()->form()->labelLastEvent->text().contains(text); });
  }
};

// The time grows with the id: 101 gives 1700000101, so events with higher ids are also later. The
// container is handed to send(), and the tests do not free it afterwards.
HLV_CONTAINER* userEvent(uint32_t id, uint32_t category, uint32_t level, uint32_t kind, const char* message) {
  HLV_CONTAINER* event = tarvelonContainerUserEvent();
  hlvContainerSet(event, USER_EVENT_STAMP, id);
  hlvContainerSet(event, USER_EVENT_CATEGORY, category);
  hlvContainerSet(event, USER_EVENT_SEVERITY, level);
  hlvContainerSet(event, USER_EVENT_TIME, 1700000000u + id);
  hlvContainerSet(event, USER_EVENT_SUB_KIND, kind);
  hlvContainerSet(event, USER_EVENT_TEXT, message);
  return event;
}

// QIcon has no comparison of its own, so icons are drawn at one fixed size and compared by their
// pixels.
QImage iconImage(const QVariant& icon) { return icon.value<QIcon>().pixmap(16, 16).toImage(); }

// The view shows a proxy model, whose rows may be ordered differently from the source model's. The
// record is found in the source by its id, then the view's rows are searched for the same
// container pointer. Without a match the index is invalid.
QModelIndex cellOf(QTableView* view, uint32_t id, int column) {
  auto* model = static_cast<CTableViewModel*>(static_cast<QAbstractProxyModel*>(view->model())->sourceModel());
  HLV_CONTAINER* row = model->FindContainer(USER_EVENT_STAMP, static_cast<int>(id));
  for (int r = 0; r < view->model()->rowCount(); ++r)
    if (model->GetContainer(view->model()->index(r, 0)) == row) return view->model()->index(r, column);
  return {};
}

}  // namespace

TEST_F(EventsTab, KeepsEachEventOnceInTheLooksOfItsLevel) {
  DialogEvents* tab = freshTab();
  ASSERT_NE(tab, nullptr);
  send(userEvent(101, kJobStatus, 3, 3, "render failed"));
  // Has the id of the event before it but another level and text. The first must stay as it was:
  // one row, the text "render failed" and the status "Error".
  send(userEvent(101, kJobStatus, 1, 3, "the same id again"));
  send(userEvent(102, kMessage, 1, 2, "frames ready"));
  ASSERT_TRUE(shown("frames ready"));
  CTableViewModel* model = tab->model;
  int ofFirst = 0;
  // Adds the comparison's result as 0 or 1, so a second row with the id would give 2.
  for (HLV_CONTAINER* row : model->GetContainers()) ofFirst += hlvContainerInternalGetUint(row, USER_EVENT_STAMP) == 101;
  EXPECT_EQ(ofFirst, 1);
  ASSERT_NE(model->FindContainer(USER_EVENT_STAMP, 101), nullptr);
  EXPECT_EQ(hlvContainerGetText(model->FindContainer(USER_EVENT_STAMP, 101), USER_EVENT_TEXT), "render failed");

  auto* view = tab->findChild<QTableView*>("tableViewEvents");
  const QModelIndex status = cellOf(view, 101, 1), message = cellOf(view, 101, 2);
  EXPECT_EQ(status.data().toString(), "Error");
  EXPECT_EQ(iconImage(message.data(Qt::DecorationRole)), iconImage(QIcon(":/icons/error2.png")));
  EXPECT_EQ(iconImage(cellOf(view, 102, 2).data(Qt::DecorationRole)),
            iconImage(QIcon(":/ksn/Images/KSN_ICON_FRAMES.png")));
  EXPECT_EQ(cellOf(view, 102, 3).data().toString(), "-");
  // The level's name is painted in red.
  view->clearSelection();
  // The cell's rectangle is in viewport coordinates, so the viewport is what gets grabbed. The
  // selection is cleared beforehand because its highlight would change the colours.
  const QImage painted = view->viewport()->grab(view->visualRect(view->model()->index(status.row(), 1))).toImage();
  int red = 0;
  for (int y = 0; y < painted.height(); ++y)
    for (int x = 0; x < painted.width(); ++x) {
      const QColor pixel = painted.pixelColor(x, y);
      // Counts clearly red pixels: (255, 0, 0) counts, while a smoothed edge such as (255, 128,
      // 128) does not.
      red += pixel.red() > 200 && pixel.green() < 90 && pixel.blue() < 90;
    }
  // Thin letters leave few pixels of full colour, and their number depends on the font, so a low
  // bound is used and not an exact count.
  EXPECT_GT(red, 3);
  saveScreenshot(window());
}

TEST_F(EventsTab, ClearAskedAndAnsweredNoKeepsTheRows) {
  DialogEvents* tab = freshTab();
  ASSERT_NE(tab, nullptr);
  send(userEvent(301, kMessage, 1, 0, "kept until cleared"));
  ASSERT_TRUE(shown("kept until cleared"));
  auto* view = tab->findChild<QTableView*>("tableViewEvents");
  const int rows = tab->model->rowCount();
  // With no rows to begin with, answering No would prove nothing.
  ASSERT_GT(rows, 0);
  view->clearSelection();
  QStringList asked;
  // Captured by reference, so changing it to Yes further down changes what the installed hook
  // returns.
  QMessageBox::StandardButton answer = QMessageBox::No;
  uiSetMessageBoxHook([&](QMessageBox::Icon, QWidget*, const QString& title, const QString& text,
                          QMessageBox::StandardButtons) {
    asked << title + "|" + text;
    return answer;
  });
  // The brackets mark an entry that cannot be chosen. Nothing is selected here, so "View ..." has
  // them; with a row selected it is listed without.
  EXPECT_EQ(contextMenu(view, "Clear ..."), QStringList({"(View ...)", "Clear ..."}));
  // One entry in the list also shows that the question was put once.
  EXPECT_EQ(asked, QStringList({"Vantrel Events|Clear all events?\n"}));
  EXPECT_EQ(tab->model->rowCount(), rows);
  answer = QMessageBox::Yes;
  contextMenu(view, "Clear ...");
  EXPECT_EQ(tab->model->rowCount(), 0);
}

TEST_F(EventsTab, ViewingALogEventOpensItsLogInTheViewer) {
  DialogEvents* tab = freshTab();
  ASSERT_NE(tab, nullptr);
  HLV_CONTAINER* event = userEvent(401, kJobStatus, 1, kLogKind, "analysis log");
  const char log[] = "line one\nline two";
  // The length leaves out the closing zero byte: the array has 18 bytes and 17 are stored. The
  // viewer's text is later compared in full.
  hlvContainerCompressSet(event, USER_EVENT_BYTES, log, sizeof log - 1);
  send(event);
  ASSERT_TRUE(shown("analysis log"));
  auto* view = tab->findChild<QTableView*>("tableViewEvents");
  // Selects by the view's row, which is what cellOf() returns, and so makes "View ..." available.
  view->selectRow(cellOf(view, 401, 0).row());
  EXPECT_EQ(contextMenu(view, "View ..."), QStringList({"View ...", "Clear ..."}));
  DialogLog* viewer = nullptr;
  // The viewer may appear after the menu call has returned, so the search is repeated until it
  // finds the window, and the pointer is kept from the last try.
  ASSERT_TRUE(waitUntilQt([&] { return (viewer = topLevel<DialogLog>()) != nullptr; }));
  EXPECT_EQ(viewer->windowTitle(), "Render Log");
  EXPECT_EQ(viewer->textView()->toPlainText(), "line one\nline two");
  saveScreenshot(viewer);
  // The QPointer turns null when the object is destroyed. Waiting for that shows that closing
  // deletes the viewer and does not merely hide it, so none is left for a later search.
  QPointer<DialogLog> closing = viewer;
  viewer->close();
  ASSERT_EVENTUALLY_QT(closing.isNull());
}

TEST_F(EventsTab, EventsArrivingWhileItIsClosedAreNotKept) {
  // Earlier tests may leave the tab open, since TearDown does not close it.
  closeTab();
  send(userEvent(501, kMessage, 1, 0, "while closed"));
  // The event must have been handled before the tab is opened. Otherwise the new tab could still
  // receive it and the check would fail.
  ASSERT_TRUE(shown("while closed"));
  DialogEvents* tab = freshTab();
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->model->FindContainer(USER_EVENT_STAMP, 501), nullptr);
  closeTab();
}
