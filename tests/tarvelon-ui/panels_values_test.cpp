/*
 * Drives the panels widget as a user would, with keys, clicks and file dialogs, and checks what
 * ends up in the schema document, the signals, the labels and the debug messages. Rows are looked
 * up by a "section:field" key, such as "Edits:jobId". Most flows build a PanelsHost, show a small
 * document, act on the real widgets and then read the result back through GetSchema(). Reading
 * back is a separate step: edits stay in the widgets until then, which the save test relies on.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <functional>

#include "tarvelon-ui/panels/panel.h"
#include "tarvelon-ui/panels/panels_widget.h"
#include "tests/support/qt/qt_messages.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"
#include "tests/support/test_env.h"
#include "tests/tarvelon-ui/panels_host.h"

namespace {

// Clicks where a person clicks a check box: on its indicator.
void clickCheckBox(QCheckBox* box) {
  // A plain mouseClick() aims at the widget's centre, which in a wide row can lie far from the
  // indicator. The style is asked for the indicator's rectangle, so the position holds for
  // whichever style is running.
  QStyleOptionButton option;
  option.initFrom(box);
  QPoint indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center();
  QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator);
}

// Replaces a line edit's text by typing, as a user does.
void retype(QLineEdit* edit, const QString& text) {
  // Selecting everything first makes Delete clear the whole text wherever the cursor stands. The
  // edit is therefore empty for a moment, and change signals are sent for that state and for the
  // typed characters.
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

// Sends complete press and release pairs, so each round is one step of the widget; zero or a
// negative count sends nothing.
void pressKeys(QWidget* widget, Qt::Key key, int times) {
  for (int i = 0; i < times; ++i) QTest::keyClick(widget, key);
}

// The group is an index into "schema", while section and field are names. An unknown section or
// field gives an empty object, so reading a key from it yields an undefined value. The const
// return type makes ["key"] on the result choose the const operator, which returns a value and not
// a reference into a temporary.
const QJsonObject fieldOf(const QJsonObject& document, int group, const char* section, const char* field) {
  for (const QJsonValue& element :
       document["schema"].toArray()[group].toObject()[section].toObject()["fields"].toArray())
    if (element.toObject().contains(field)) return element.toObject()[field].toObject();
  return {};
}

// Answers the next modal file dialog with `answer` (it gets the dialog once it
// is open); gives up after the usual wait limit.
class FileDialogAnswer {
 public:
  // Must be constructed before the click that opens the dialog: a modal dialog runs its own event
  // loop inside that click, and the timer is what still gets a turn there. The object has to
  // outlive the click as well, since the timer's callback uses its members.
  explicit FileDialogAnswer(std::function<void(QFileDialog*)> answer) : answer_(std::move(answer)) {
    deadline_ = std::chrono::steady_clock::now() + kTestWaitLimit;
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      // Another kind of active modal widget counts as no dialog yet, so polling goes on until the
      // deadline.
      if (!dialog) {
        if (std::chrono::steady_clock::now() > deadline_) poll_.stop();
        return;
      }
      // Polling stops before the answer runs, because the answer may process events itself and a
      // further tick would then answer the same dialog twice.
      poll_.stop();
      seen_ = true;
      // The title is copied first, as the answer may close the dialog.
      caption_ = dialog->windowTitle();
      answer_(dialog);
    });
    poll_.start(10);
  }
  bool seen() const { return seen_; }
  QString caption() const { return caption_; }

 private:
  std::function<void(QFileDialog*)> answer_;
  QTimer poll_;
  std::chrono::steady_clock::time_point deadline_;
  // Set once a dialog was found, before the answer runs; it does not tell whether the answer
  // worked.
  bool seen_ = false;
  QString caption_;
};

// One section with many kinds of row, plus special cases: "extra" is a key that must survive the
// round trip, noDefault has nothing to compare an edit with, " High " carries spaces, and several
// fields start without "isUpdated".
const char* const kEditsDocument = R"({"schema": [{"Edits": {"panelState": "open", "fields": [
  {"jobId": {"widget": "textbox", "nice_name": "Job Identifier", "default": "xyz", "isUpdated": false,
             "extra": {"keep": [1, 2]}}},
  {"trimmed": {"widget": "textbox", "nice_name": "Trimmed", "default": "abc"}},
  {"noDefault": {"widget": "textbox", "nice_name": "No default"}},
  {"exposure": {"widget": "slider", "nice_name": "Exposure", "min": 0, "max": 2.5, "default": 0.5, "typeStr": "s"}},
  {"angle": {"widget": "slider", "type": "int", "nice_name": "Angle", "min": -10, "max": 10, "default": 0,
             "typeStr": "deg"}},
  {"queue": {"widget": "comboBox", "nice_name": "Queue", "values": ["Low", "Normal", " High "], "default": 0,
             "isUpdated": false}},
  {"gpu": {"widget": "checkbox", "nice_name": "Render on GPU", "default": false}},
  {"denoise": {"widget": "checkbox2", "nice_name": "Denoise", "default": true}},
  {"threads": {"widget": "spinBox", "nice_name": "Threads", "min": 1, "max": 16, "default": 4}},
  {"output": {"widget": "directoryPath", "nice_name": "Output Folder", "default": ""}},
  {"filter": {"widget": "textInput", "nice_name": "Filter", "default": "a"}},
  {"scene": {"widget": "textboxReadOnly", "nice_name": "Scene", "default": "a.mb"}},
  {"plugin": {"widget": "textboxPushButton", "nice_name": "Plug-in", "default": "p", "pushButtonText": "Pick"}},
  {"limit": {"widget": "checkBoxSlider", "nice_name": "Limit", "min": 0, "max": 9, "default": 4,
             "defaultCheckbox": false}}
]}}]})";

}  // namespace

// Edits nearly all rows, then compares the whole written document with a copy of the original in
// which the expected changes were made by hand. Fields that are edited but get no expect() call
// below must come back exactly as they were: trimmed, noDefault, filter, plugin and limit.
TEST(PanelValues, UserEditsAreWrittenBack) {
  PanelsHost host;
  const QJsonObject original = jsonObject(kEditsDocument);
  host.show(original);
  xPanelsWidget* panels = host.panels;

  retype(panels->lineEditWidget("Edits:jobId"), "  abc  ");
  // Without its outer spaces this is "abc" again, the field's default, so it must not count as an
  // edit; jobId above turns from "xyz" into "abc" and does.
  retype(panels->lineEditWidget("Edits:trimmed"), "  abc ");
  retype(panels->lineEditWidget("Edits:noDefault"), "typed");
  // This slider has no "type": "int" and works in hundredths: 0.5 starts at 50, two page steps of
  // 10 give 70 and five single steps give 75, which is written back as 0.75.
  QSlider* exposure = panels->sliderWidget("Edits:exposure");
  pressKeys(exposure, Qt::Key_PageUp, 2);
  pressKeys(exposure, Qt::Key_Right, 5);
  ASSERT_EQ(exposure->value(), 75);
  pressKeys(panels->sliderWidget("Edits:angle"), Qt::Key_Right, 7);
  pressKeys(panels->comboBoxWidget("Edits:queue"), Qt::Key_Down, 2);
  clickCheckBox(panels->checkBoxWidget("Edits:gpu"));
  clickCheckBox(panels->checkBoxWidget("Edits:denoise"));
  QTest::keyClick(panels->spinBoxWidget("Edits:threads"), Qt::Key_Up);
  retype(panels->lineEditWidget("Edits:output"), "/tmp/renders ");
  QTest::keyClicks(panels->lineEditWidget("Edits:filter"), "bc");
  QTest::keyClicks(panels->lineEditWidget("Edits:plugin"), "q");
  QTest::keyClick(panels->sliderWidget("Edits:limit"), Qt::Key_Right);
  clickCheckBox(panels->checkBoxWidget("Edits:limit"));
  EXPECT_TRUE(panels->checkBoxWidget("Edits:gpu")->isChecked());
  EXPECT_FALSE(panels->checkBoxWidget("Edits:denoise")->isChecked());
  saveScreenshot(&host.dialog, "edited");

  const QJsonObject written = panels->GetSchema();
  QJsonObject expected = original;
  // toArray() and toObject() return copies, so after the change every level has to be stored back
  // from the inside out, or expected would stay as it was. A field name that is not found changes
  // nothing.
  auto expect = [&](const char* field, std::function<void(QJsonObject&)> change) {
    QJsonArray groups = expected["schema"].toArray();
    QJsonObject group = groups[0].toObject();
    QJsonObject section = group["Edits"].toObject();
    QJsonArray fields = section["fields"].toArray();
    for (int i = 0; i < fields.size(); ++i) {
      QJsonObject element = fields[i].toObject();
      if (!element.contains(field)) continue;
      QJsonObject object = element[field].toObject();
      change(object);
      element[field] = object;
      fields[i] = element;
    }
    section["fields"] = fields;
    group["Edits"] = section;
    groups[0] = group;
    expected["schema"] = groups;
  };
  // The returned function takes its own copy of the value because it is used after this call has
  // ended.
  auto updated = [](QJsonValue value) {
    return [value](QJsonObject& field) {
      field["default"] = value;
      field["isUpdated"] = true;
    };
  };
  expect("jobId", updated("abc"));
  expect("exposure", updated(0.75));
  expect("angle", updated(7));
  // A combo box writes the index as "default" and the entry's text, without its outer spaces, as
  // "defaultText": two steps down from 0 give 2 and "High".
  expect("queue", [](QJsonObject& field) {
    field["default"] = 2;
    field["defaultText"] = "High";
    field["isUpdated"] = true;
  });
  expect("gpu", updated(true));
  expect("denoise", updated(false));
  // One step up from the default of 4.
  expect("threads", updated(5));
  expect("output", updated("/tmp/renders"));
  EXPECT_EQ(written, expected) << QJsonDocument(written).toJson().toStdString();
  // Keys the widgets know nothing about must pass through untouched, nested values included.
  EXPECT_EQ(fieldOf(written, 0, "Edits", "jobId")["extra"],
            original["schema"][0]["Edits"]["fields"][0]["jobId"]["extra"]);

  // Reading back must not count as an edit: with no input in between, the second result equals the
  // first.
  EXPECT_EQ(panels->GetSchema(), written) << "a second call without edits";
  const QString text = panels->GetSchemaText();
  EXPECT_EQ(QJsonDocument::fromJson(text.toUtf8()).object(), written);
  // Pins the text form as well as the content: four spaces for each level, and numbers in their
  // short form, 0.75 and 7.
  EXPECT_TRUE(text.startsWith("{\n    \"schema\": [\n        {\n"));
  EXPECT_TRUE(text.contains("\"default\": 0.75,")) << text.toStdString();
  EXPECT_TRUE(text.contains("\"default\": 7,"));

  // Goes from index 2 back to 0, the original default. The value and its text follow, but
  // "isUpdated" does not return to false.
  pressKeys(panels->comboBoxWidget("Edits:queue"), Qt::Key_Up, 2);
  QJsonObject queue = fieldOf(panels->GetSchema(), 0, "Edits", "queue");
  EXPECT_EQ(queue["default"], 0);
  EXPECT_EQ(queue["defaultText"], "Low");
  EXPECT_EQ(queue["isUpdated"], true) << "stays set";
}

// Covers elements of the wrong type. A group or field element that is no object becomes {}, so its
// neighbours keep their array index. A section without usable fields gets an empty "fields" list,
// even where it was the number 3. Unknown top-level keys, the stray "y": 5 and the field without a
// widget stay, and an unedited field gains no "isUpdated".
TEST(PanelValues, WriteBackKeepsTheDocumentsShape) {
  xPanelsWidget fresh;
  // A widget that was given no document still returns a well-formed one.
  EXPECT_EQ(fresh.GetSchema(), jsonObject(R"({"schema": []})"));
  EXPECT_EQ(fresh.GetSchemaText(), "{\n    \"schema\": [\n    ]\n}\n");

  xPanelsWidget panels;
  panels.SetSchema(jsonObject(R"({"other": 1, "schema": [
    {"NoFields": {"panelState": "open"}, "NotObject": 3, "Empty": {"fields": [], "panelState": "closed"}},
    "text",
    {"S": {"fields": [7, {"x": {"widget": "textbox", "default": "a"}, "y": 5,
                          "z": {"nice_name": "no widget", "default": "q"}}]}}
  ]})"));
  EXPECT_EQ(panels.GetSchema(), jsonObject(R"({"other": 1, "schema": [
    {"NoFields": {"panelState": "open", "fields": []}, "NotObject": {"fields": []},
     "Empty": {"fields": [], "panelState": "closed"}},
    {},
    {"S": {"fields": [{}, {"x": {"widget": "textbox", "default": "a"}, "y": 5,
                          "z": {"nice_name": "no widget", "default": "q"}}]}}
  ]})"));
}

// Looking up an unknown key returns a usable widget instead of null, so callers can read from it
// without a check. The table pairs each lookup's name, which the debug message must contain, with
// a call to it.
TEST(PanelValues, MissingRowsGetHiddenStandIns) {
  xPanelsWidget panels;
  QtMessageCapture capture;
  const struct {
    const char* lookup;
    std::function<QWidget*()> find;
  } lookups[] = {
      {"checkBoxWidget", [&] { return panels.checkBoxWidget("S:none"); }},
      {"lineEditWidget", [&] { return panels.lineEditWidget("S:none"); }},
      {"sliderWidget", [&] { return panels.sliderWidget("S:none"); }},
      {"comboBoxWidget", [&] { return panels.comboBoxWidget("S:none"); }},
      {"spinBoxWidget", [&] { return panels.spinBoxWidget("S:none"); }},
  };
  for (const auto& lookup : lookups) {
    QWidget* standIn = lookup.find();
    ASSERT_NE(standIn, nullptr) << lookup.lookup;
    EXPECT_EQ(standIn->parentWidget(), &panels);
    EXPECT_TRUE(standIn->isHidden());
    EXPECT_NE(lookup.find(), standIn) << "stand-ins are not registered";
    EXPECT_EQ(capture.messages(QtDebugMsg).last(),
              QString("xPanelsWidget::%1( S:none ) :not found!!").arg(lookup.lookup));
  }
  // The values a caller reads for a missing row: unchecked, empty, 0 and, for a combo box without
  // entries, index -1.
  EXPECT_FALSE(panels.checkBoxWidget("S:none")->isChecked());
  EXPECT_TRUE(panels.lineEditWidget("S:none")->text().isEmpty());
  EXPECT_EQ(panels.sliderWidget("S:none")->value(), 0);
  EXPECT_EQ(panels.comboBoxWidget("S:none")->currentIndex(), -1);
  EXPECT_EQ(panels.spinBoxWidget("S:none")->value(), 0);
}

// A checked title means a closed body, so the first click checks it and the second brings both
// back. The scroll range shows whether the layout really gives up the space.
TEST(PanelValues, TitleClickedTwiceHidesAndShowsItsBody) {
  PanelsHost host;
  host.dialog.resize(1028, 400);  // shorter than its rows: the panels scroll
  host.show(submissionDocument());
  QPushButton* title = panelTitles(host.panels).value(0);
  ASSERT_NE(title, nullptr);
  // The title sits two levels below its xPanel, and the body is the group box found inside that
  // panel.
  QGroupBox* body = qobject_cast<xPanel*>(title->parentWidget()->parentWidget())->findChild<QGroupBox*>();
  ASSERT_NE(body, nullptr);
  QScrollBar* scroll = host.panels->findChild<QScrollArea*>()->verticalScrollBar();
  // The range changes when layout events are handled, not within the click, so it is polled here
  // and after both clicks. A range above 0 is needed first, or there would be nothing to shrink.
  ASSERT_EVENTUALLY_QT(scroll->maximum() > 0);
  const int openRange = scroll->maximum();
  saveScreenshot(&host.dialog, "open");

  QTest::mouseClick(title, Qt::LeftButton);
  EXPECT_TRUE(title->isChecked());
  EXPECT_FALSE(body->isVisible());
  ASSERT_EVENTUALLY_QT(scroll->maximum() < openRange);
  saveScreenshot(&host.dialog, "closed");

  QTest::mouseClick(title, Qt::LeftButton);
  EXPECT_FALSE(title->isChecked());
  EXPECT_TRUE(body->isVisible());
  ASSERT_EVENTUALLY_QT(scroll->maximum() == openRange);
  // Opening and closing a panel must not mark its fields as edited.
  EXPECT_EQ(fieldOf(host.panels->GetSchema(), 0, "General Render Options", "jobId")["isUpdated"], false);
  const QJsonObject document = host.panels->GetSchema();
  EXPECT_EQ(document["schema"][0]["General Render Options"]["panelState"], "open")
      << "visibility is not written back";
}

// Column 2 of a slider's row holds a label with the value and its unit. A plain slider shows three
// decimals, while the integer slider and the one with a check box show whole numbers.
TEST(PanelValues, SliderValueLabelsFollowTheSlider) {
  PanelsHost host;
  host.show(jsonObject(R"({"schema": [{"S": {"fields": [
    {"a": {"widget": "slider", "nice_name": "Width", "min": 0, "max": 20, "default": 12.34, "typeStr": "px"}},
    {"b": {"widget": "slider", "type": "int", "nice_name": "Angle", "min": -10, "max": 10, "default": -5,
           "typeStr": "deg"}},
    {"c": {"widget": "checkBoxSlider", "nice_name": "Cores", "min": 1, "max": 64, "default": 8, "typeStr": "cores"}}
  ]}}]})"));
  QSlider* decimal = host.panels->sliderWidget("S:a");
  QSlider* integer = host.panels->sliderWidget("S:b");
  QSlider* cores = host.panels->sliderWidget("S:c");
  auto valueText = [](QSlider* slider) { return qobject_cast<QLabel*>(sameRow(slider, 2))->text(); };
  // 12.34 is held as 1234, so one key step is 0.01 and takes the label from 12.340 to 12.350.
  ASSERT_EQ(decimal->value(), 1234);
  EXPECT_EQ(valueText(decimal), "12.340 px");

  QTest::keyClick(decimal, Qt::Key_Right);
  EXPECT_EQ(valueText(decimal), "12.350 px");
  QTest::keyClick(decimal, Qt::Key_Left);
  EXPECT_EQ(valueText(decimal), "12.340 px");
  pressKeys(integer, Qt::Key_Right, 2);
  EXPECT_EQ(valueText(integer), "-3 deg");
  // A page step is 10, so 8 becomes 18.
  QTest::keyClick(cores, Qt::Key_PageUp);
  EXPECT_EQ(valueText(cores), "18 cores");

  // Dragging the handle to the right end and letting go.
  QStyleOptionSlider option;
  // QSlider's own initStyleOption() is protected, so the option is filled by hand. The style works
  // out the handle's place from the range and the position; without them the rectangle would not
  // match the handle on screen.
  option.initFrom(integer);
  option.orientation = Qt::Horizontal;
  option.minimum = integer->minimum();
  option.maximum = integer->maximum();
  option.sliderPosition = option.sliderValue = integer->value();
  QRect handle =
      integer->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, integer);
  // The last pixel lies beyond the farthest point the handle's centre can reach, so the value ends
  // at the maximum, 10.
  const QPoint end(integer->width() - 1, handle.center().y());
  // The press has to hit the handle; on the groove it would not start a drag.
  QTest::mousePress(integer, Qt::LeftButton, Qt::NoModifier, handle.center());
  // QTest's own move carries no pressed button on widgets.
  QMouseEvent drag(QEvent::MouseMove, end, integer->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(integer, &drag);
  QTest::mouseRelease(integer, Qt::LeftButton, Qt::NoModifier, end);
  EXPECT_EQ(integer->value(), 10);
  EXPECT_EQ(valueText(integer), "10 deg");
  saveScreenshot(&host.dialog);
}

// Signals carry the row's key as their first argument, which lets one receiver serve many rows.
TEST(PanelValues, RowButtonsAndActionsReportTheirKeys) {
  PanelsHost host;
  host.show(jsonObject(R"({"schema": [{"S": {"fields": [
    {"plugin": {"widget": "textboxPushButton", "nice_name": "Plug-in", "default": "p", "pushButtonText": "Pick"}},
    {"gpu": {"widget": "checkbox", "nice_name": "GPU"}},
    {"limit": {"widget": "checkBoxSlider", "nice_name": "Limit", "min": 0, "max": 9}},
    {"queue": {"widget": "comboBox", "nice_name": "Queue", "values": ["a", "b"]}},
    {"filter": {"widget": "textInput", "nice_name": "Filter", "tool_tips": "type to filter"}}
  ]}}]})"));
  xPanelsWidget* panels = host.panels;
  // The spies are made after show(), so signals sent while the rows were built are not counted.
  // Two of the signals are overloaded and need their argument types spelled out.
  QSignalSpy buttons(panels, &xPanelsWidget::pushButtonSignal);
  QSignalSpy clicks(panels, qOverload<QString>(&xPanelsWidget::onClicked));
  QSignalSpy indexes(panels, qOverload<QString, int>(&xPanelsWidget::currentIndexChanged));
  QSignalSpy texts(panels, &xPanelsWidget::lineEditChangeSignal);

  QTest::mouseClick(qobject_cast<QPushButton*>(sameRow(panels->lineEditWidget("S:plugin"), 2)),
                    Qt::LeftButton);
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons[0], QVariantList({"S:plugin"}));

  clickCheckBox(panels->checkBoxWidget("S:gpu"));
  clickCheckBox(panels->checkBoxWidget("S:limit"));
  // The check box inside a slider row reports in the same way as a plain one.
  ASSERT_EQ(clicks.size(), 2);
  EXPECT_EQ(clicks[0], QVariantList({"S:gpu"}));
  EXPECT_EQ(clicks[1], QVariantList({"S:limit"}));

  QTest::keyClick(panels->comboBoxWidget("S:queue"), Qt::Key_Down);
  ASSERT_EQ(indexes.size(), 1);
  EXPECT_EQ(indexes[0], QVariantList({"S:queue", 1}));

  QLineEdit* filter = panels->lineEditWidget("S:filter");
  QTest::keyClicks(filter, "ab");
  // One signal for each typed character, carrying the whole text so far: "a", then "ab".
  ASSERT_EQ(texts.size(), 2);
  EXPECT_EQ(texts[1], QVariantList({"S:filter", "ab"}));
  saveScreenshot(&host.dialog, "typed");
  // The clear button is a tool button inside the line edit; clearing reports once more, with an
  // empty text.
  QToolButton* clear = filter->findChild<QToolButton*>();
  ASSERT_NE(clear, nullptr);
  QTest::mouseClick(clear, Qt::LeftButton);
  EXPECT_TRUE(filter->text().isEmpty());
  ASSERT_EQ(texts.size(), 3);
  EXPECT_EQ(texts[2], QVariantList({"S:filter", ""}));
}

// The click on a browse button does not return until its dialog has closed, so each
// FileDialogAnswer is set up before it. The blocks end one answer's timer before the next one
// starts, so two do not compete for a dialog.
TEST(PanelValues, BrowseButtonsFillTheirLineEdits) {
  TempDir folder;
  const QString chosen = QString::fromStdString(folder.path());
  ASSERT_TRUE(writeTestFile(folder.file("scene.mb"), "scene"));
  PanelsHost host;
  host.show(jsonObject(R"({"schema": [{"S": {"fields": [
    {"out": {"widget": "directoryPath", "nice_name": "Output Folder", "default": "/tmp"}},
    {"scene": {"widget": "filePath", "nice_name": "Scene File", "default": "/tmp/none.mb"}}
  ]}}]})"));
  QLineEdit* out = host.panels->lineEditWidget("S:out");
  QLineEdit* scene = host.panels->lineEditWidget("S:scene");
  auto browse = [](QLineEdit* edit) { return qobject_cast<QPushButton*>(sameRow(edit, 2)); };

  {
    FileDialogAnswer cancel([](QFileDialog* dialog) { dialog->reject(); });
    QTest::mouseClick(browse(out), Qt::LeftButton);
    EXPECT_TRUE(cancel.seen());
    EXPECT_EQ(cancel.caption(), "Select folder");
  }
  EXPECT_EQ(out->text(), "/tmp") << "no choice, no change";

  {
    FileDialogAnswer type([&](QFileDialog* dialog) {
      saveScreenshot(dialog, "folder_dialog");
      // "fileNameEdit" is the object name inside Qt's own file dialog, so this works with that
      // dialog and not with a native one.
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      QTest::keyClicks(name, chosen);
      QTest::keyClick(name, Qt::Key_Return);
    });
    QTest::mouseClick(browse(out), Qt::LeftButton);
    EXPECT_TRUE(type.seen());
  }
  EXPECT_EQ(out->text(), chosen);

  {
    FileDialogAnswer type([&](QFileDialog* dialog) {
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      QTest::keyClicks(name, QString::fromStdString(folder.file("scene.mb")));
      QTest::keyClick(name, Qt::Key_Return);
    });
    QTest::mouseClick(browse(scene), Qt::LeftButton);
    EXPECT_TRUE(type.seen());
    EXPECT_EQ(type.caption(), "Select file");
  }
  EXPECT_EQ(scene->text(), QString::fromStdString(folder.file("scene.mb")));
  // A folder picked in the dialog is written back just like typed text.
  EXPECT_EQ(fieldOf(host.panels->GetSchema(), 0, "S", "out")["default"], chosen);
}

// Saving does not collect edits: jobId is retyped, GetSchema() is not called before the save, and
// the file still has to equal the original document.
TEST(PanelValues, SaveSchemaFileWritesTheStoredDocument) {
  TempDir folder;
  PanelsHost host;
  const QJsonObject original = jsonObject(kEditsDocument);
  host.show(original);
  retype(host.panels->lineEditWidget("Edits:jobId"), "changed");

  // Capturing starts after the set-up, so the count of two below covers the failed save alone.
  QtMessageCapture capture;
  // The parent folder does not exist and the save does not create it, so opening fails; it returns
  // false and logs the path, then a reason that must not be empty.
  const QString missing = QString::fromStdString(folder.file("missing/schema.json"));
  EXPECT_FALSE(host.panels->SaveSchemaFile(missing));
  QStringList messages = capture.messages(QtDebugMsg);
  ASSERT_EQ(messages.size(), 2);
  EXPECT_EQ(messages[0], "Error: Could not open file for writing: " + missing);
  EXPECT_TRUE(messages[1].startsWith("Error details: ")) << messages[1].toStdString();
  EXPECT_GT(messages[1].size(), QString("Error details: ").size());

  const std::string path = folder.file("schema.json");
  // Fills the file with long junk first, so bytes left behind by a save that did not truncate
  // would show up in the comparison.
  ASSERT_TRUE(writeTestFile(path, std::string(10000, 'x')));
  EXPECT_TRUE(host.panels->SaveSchemaFile(QString::fromStdString(path)));
  EXPECT_EQ(capture.messages(QtDebugMsg).last(),
            "Successfully saved JSON to: " + QString::fromStdString(path));
  EXPECT_EQ(readTestFile(path), QJsonDocument(original).toJson(QJsonDocument::Indented).toStdString())
      << "the stored document as it stands, replacing the file";
}
