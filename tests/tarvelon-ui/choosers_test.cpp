// The column chooser and the two-list string chooser, used with the mouse
// and the keyboard as a user would.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "tarvelon-ui/choosers/dialog_select_columns.h"
#include "tarvelon-ui/choosers/dialog_select_str.h"
#include "tests/support/qt/list_clicks.h"
#include "tests/support/qt/screenshot.h"

namespace {

// Uses show() rather than exec(), so no modal loop blocks the test and it can click step by step.
// The clicks need a laid-out window, hence the wait for exposure.
void showDialog(QDialog* dialog) {
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
}

}  // namespace

TEST(ColumnChooser, MovesKeepDescriptionsAndBothListsStayAlphabetical) {
  // "Mid" stands in both arguments and must appear on the right only; "Ghost" is missing from the
  // offered columns and must be dropped. The line break in "Frames\ndone" is shown as a space.
  DialogSelectColumns dialog({{"Zeta", "last job"}, {"Alpha", "first job"}, {"Frames\ndone", "rendered"}, {"Mid", "m"}},
                             {{"Mid", "m"}, {"Ghost", "not offered"}}, nullptr);
  showDialog(&dialog);
  QListWidget* available = findList(&dialog, "listWidgetAvailable");
  QListWidget* displayed = findList(&dialog, "listWidgetDisplayed");
  auto* description = dialog.findChild<QLabel*>("labelTooltip");
  EXPECT_EQ(dialog.windowTitle(), "Select columns");
  EXPECT_EQ(listTexts(available), QStringList({"Alpha", "Frames done", "Zeta"}));
  EXPECT_EQ(listTexts(displayed), QStringList({"Mid"})) << "a displayed column that is not offered shows nowhere";
  EXPECT_TRUE(description->text().isEmpty());

  clickListItem(available, "Zeta");
  // Control adds "Alpha" to the selection that holds "Zeta", so one press of Add moves both. The
  // description follows the item clicked last.
  clickListItem(available, "Alpha", Qt::ControlModifier);
  EXPECT_EQ(description->text(), "first job");
  clickButton(&dialog, "pushButtonAdd");
  EXPECT_EQ(listTexts(displayed), QStringList({"Alpha", "Mid", "Zeta"}));
  clickListItem(displayed, "Zeta");
  EXPECT_EQ(description->text(), "last job") << "a moved column keeps its description";
  // This plain click replaces the selection of "Zeta", so Remove takes back "Mid" alone.
  clickListItem(displayed, "Mid");
  clickButton(&dialog, "pushButtonRemove");
  // A double click moves the item without a button, leaving only "Mid" on the left.
  doubleClickListItem(available, "Frames done");
  EXPECT_EQ(listTexts(available), QStringList({"Mid"}));
  EXPECT_EQ(listTexts(displayed), QStringList({"Alpha", "Frames done", "Zeta"}));
  clickListItem(displayed, "Frames done");
  EXPECT_EQ(description->text(), "rendered");
  saveScreenshot(&dialog);
  clickButton(&dialog, "pushButton");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.DisplayedColumns(), QStringList({"Alpha", "Frames done", "Zeta"}));
  EXPECT_EQ(DialogSelectColumns::ColumnTitleText("a\nb\nc"), "a b c");
}

TEST(ColumnChooser, EqualTitlesMoveTheFirstAndCancelOrCloseAnswerNo) {
  for (const char* end : {"cancel", "close"}) {
    DialogSelectColumns dialog({{"Same", "one"}, {"Same", "two"}, {"Other", "o"}}, {}, nullptr);
    showDialog(&dialog);
    QListWidget* available = findList(&dialog, "listWidgetAvailable");
    // The left list reads Other, Same, Same, and index 1 is the second "Same". Exactly one of the
    // two may move, although their texts are equal.
    doubleClickListItem(available, "Same", 1);
    EXPECT_EQ(listTexts(available), QStringList({"Other", "Same"}));
    EXPECT_EQ(listTexts(findList(&dialog, "listWidgetDisplayed")), QStringList({"Same"}));
    // Compared as a std::string, because == on two char pointers would compare addresses.
    if (std::string(end) == "cancel")
      clickButton(&dialog, "pushButton_2");
    else
      dialog.close();
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << end;
    EXPECT_FALSE(dialog.isVisible());
  }
}

// The `true` argument limits the right list to one string, and "x" already fills that place. Moves
// to the right must fail until it is emptied.
TEST(StringChooser, SingleChoiceHoldsOneStringAndApplyGivesSortedLists) {
  DialogSelectStr dialog("Templates", "Available", {"b", "a", "c"}, "Selected", {"x"}, true, nullptr);
  showDialog(&dialog);
  QListWidget* from = findList(&dialog, "listWidgetFrom");
  QListWidget* to = findList(&dialog, "listWidgetTo");
  EXPECT_EQ(dialog.windowTitle(), "Templates");
  EXPECT_EQ(dialog.findChild<QLabel*>("labelFrom")->text(), "Available");
  EXPECT_EQ(dialog.findChild<QLabel*>("labelTo")->text(), "Selected");
  EXPECT_EQ(listTexts(from), QStringList({"a", "b", "c"}));
  EXPECT_EQ(listTexts(to), QStringList({"x"})) << "a chosen string not on the left shows on the right only";

  doubleClickListItem(from, "a");
  EXPECT_EQ(listTexts(to), QStringList({"x"})) << "a second choice is refused";
  // Moving "x" to the left frees the place, and "c" then takes it. Adding "b" by the button is
  // refused just like the double click on "a" was, so the left list ends as a, b, x.
  doubleClickListItem(to, "x");
  doubleClickListItem(from, "c");
  clickListItem(from, "b");
  clickButton(&dialog, "pushButtonAdd");
  EXPECT_EQ(listTexts(from), QStringList({"a", "b", "x"}));
  EXPECT_EQ(listTexts(to), QStringList({"c"}));
  saveScreenshot(&dialog);
  clickButton(&dialog, "pushButtonApply");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // After Apply the public lists hold what the two widgets showed.
  EXPECT_EQ(dialog.listFrom, QStringList({"a", "b", "x"}));
  EXPECT_EQ(dialog.listTo, QStringList({"c"}));
}

TEST(StringChooser, TheEditLineAddsAndRemovesExactTextsOnTheLeft) {
  DialogSelectStr dialog("Templates", "Available", {"Best", "Draft"}, "Selected", {}, false, nullptr);
  showDialog(&dialog);
  QListWidget* from = findList(&dialog, "listWidgetFrom");
  QListWidget* to = findList(&dialog, "listWidgetTo");
  auto* line = dialog.findChild<QLineEdit*>("lineEditAddRemove");
  // "Draft" goes right, comes back through Remove and goes right again, which leaves "Best" alone
  // on the left for the edit steps.
  doubleClickListItem(from, "Draft");
  clickListItem(to, "Draft");
  clickButton(&dialog, "pushButtonRemove");
  doubleClickListItem(from, "Draft");
  EXPECT_EQ(listTexts(to), QStringList({"Draft"}));

  clickListItem(from, "Best");
  EXPECT_EQ(line->text(), "Best") << "a click copies the text";
  // The line still holds "Best" from the click, so this tries to add a duplicate, and the left
  // list must not change.
  clickButton(&dialog, "pushButtonAddItem");
  EXPECT_EQ(listTexts(from), QStringList({"Best"})) << "already there";
  // One use of the edit line: the text to type, the button to press and the left list expected
  // afterwards. The steps share one dialog, so each starts from the list the previous one left and
  // their order matters.
  struct Step {
    const char* text;
    const char* button;
    QStringList from;
  };
  const Step steps[] = {
      {"Draft", "pushButtonAddItem", {"Best", "Draft"}},  // only on the right so far
      {"Alpha", "pushButtonAddItem", {"Alpha", "Best", "Draft"}},
      {"best", "pushButtonRemItem", {"Alpha", "Best", "Draft"}},  // case counts
      {"Best ", "pushButtonRemItem", {"Alpha", "Best", "Draft"}},  // so do blanks
      {"Draft", "pushButtonRemItem", {"Alpha", "Best"}},
  };
  for (const Step& step : steps) {
    // keyClicks types into the text already there, so the line must be emptied first.
    line->clear();
    QTest::keyClicks(line, step.text);
    clickButton(&dialog, step.button);
    EXPECT_EQ(listTexts(from), step.from) << step.text << " " << step.button;
  }
  // "Draft" was added to and removed from the left list while it also stood on the right, and the
  // right one must survive both.
  EXPECT_EQ(listTexts(to), QStringList({"Draft"})) << "the edit buttons leave the right list alone";
  saveScreenshot(&dialog);
  clickButton(&dialog, "pushButton_4");
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  // The widgets still held Alpha and Best on the left and Draft on the right, yet a rejected
  // dialog hands out nothing.
  EXPECT_TRUE(dialog.listFrom.isEmpty());
  EXPECT_TRUE(dialog.listTo.isEmpty());
}
