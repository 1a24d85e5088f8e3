/*
 * Checks how a JSON schema turns into panels of Qt widgets. SetSchema reads the "schema" array,
 * makes a titled panel for each section that has "fields" and adds the rows to its grid. The tests
 * then fetch widgets by a key made of section and field, such as "S:name", and reach labels and
 * buttons through the neighbouring grid cells. Tests that need a window around the panels use
 * PanelsHost, while the others work on a bare xPanelsWidget.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <climits>
#include <iterator>

#include "tarvelon-ui/panels/panel.h"
#include "tarvelon-ui/panels/panels_widget.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"
#include "tests/tarvelon-ui/panels_host.h"

namespace {

// The panel is the title button's grandparent, and its group box holds the rows. If that nesting
// changes, the cast fails and this gives null.
QGroupBox* bodyOf(QPushButton* title) {
  auto* panel = qobject_cast<xPanel*>(title->parentWidget()->parentWidget());
  return panel ? panel->findChild<QGroupBox*>() : nullptr;
}

// Counts the widgets directly inside the body, not the rows of the grid: one text box row counts
// as 2, its label and its edit.
int rowCount(QGroupBox* body) {
  return body->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size();
}

// One section "S" holding the fields of the text, built in the host.
QJsonObject oneSection(const QString& fields) {
  return jsonObject(QString(R"({"schema": [{"S": {"fields": [%1]}}]})").arg(fields).toUtf8().constData());
}

}  // namespace

TEST(Panels, SectionsBecomePanelsInNameThenArrayOrder) {
  PanelsHost host;
  // QJsonObject sorts its keys, with capitals before small letters, so "General Render Options"
  // comes ahead of "baseSettings" although it is written second. Array elements keep their order,
  // so Zeta stays before Alpha. The string element and the section without "fields" give no panel.
  const QJsonObject document = jsonObject(R"({"schema": [
    {"baseSettings": {"panelState": "open", "fields": [{"jobId": {"widget": "textbox", "nice_name": "Job"}}]},
     "General Render Options": {"panelState": "closed", "fields": [
        {"jobDescription": {"widget": "textbox", "nice_name": "Description"}}]},
     "noFields": {"panelState": "open"},
     "fieldsNotArray": {"fields": 5}},
    {"Zeta": {"panelState": "half", "fields": []}},
    "not an object",
    {"Alpha": {"fields": [], "panelState": "closed "}}
  ]})");
  PanelRecord* last = host.panels->SetSchema(document);
  host.dialog.show();
  ASSERT_EVENTUALLY_QT(host.panels->isVisible());

  EXPECT_EQ(panelTitleTexts(host.panels),
            QStringList({"General Render Options", "baseSettings", "fieldsNotArray", "Zeta", "Alpha"}));
  const QList<QPushButton*> titles = panelTitles(host.panels);
  ASSERT_EQ(titles.size(), 5);
  for (int i = 0; i < titles.size(); ++i) {
    // Only the exact text "closed" closes a panel, which holds for index 0 alone. A missing state,
    // "half" and "closed " with its trailing space leave the panel open. A closed panel has its
    // title button checked.
    bool closed = i == 0;
    EXPECT_EQ(titles[i]->isChecked(), closed) << titles[i]->text().toStdString();
    EXPECT_EQ(bodyOf(titles[i])->isVisible(), !closed) << titles[i]->text().toStdString();
    EXPECT_TRUE(titles[i]->isEnabled());
    EXPECT_EQ(titles[i]->styleSheet(), "background-color: rgb(90,90,90);color:white;");
  }
  EXPECT_EQ(rowCount(bodyOf(titles[1])), 2) << "label and line edit";
  EXPECT_EQ(rowCount(bodyOf(titles[2])), 0) << "a non-array \"fields\" gives an empty panel";
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(static_cast<QLayout*>(last->grid), bodyOf(titles[4])->layout()) << "the last panel built";
  EXPECT_EQ(last->owner, host.panels);
  saveScreenshot(&host.dialog, "first_closed");

  // Refused: nothing built, the stored document stays.
  EXPECT_EQ(host.panels->SetSchema(jsonObject(R"({"schemas": []})")), nullptr);
  EXPECT_EQ(panelTitles(host.panels).size(), 5);
  EXPECT_EQ(host.panels->GetSchema().value("schema").toArray().size(), 4);

  // Null isn't only the answer to a refused document: one with a "schema" array that builds no
  // panel has no last record to return either.
  xPanelsWidget empty;
  EXPECT_EQ(empty.SetSchema(jsonObject(R"({"schema": [{"S": {"panelState": "open"}}]})")), nullptr)
      << "no section with fields";
}

TEST(Panels, FixedPanelTitleTogglesNothing) {
  xPanelsWidget panels;
  // A fixed panel's title is disabled, so a click can't fold it, and unchecked, which is the open
  // state.
  panels.AddPanel("Fixed", xPanelsWidget::kPanelFixed);
  QPushButton* title = panelTitles(&panels).value(0);
  ASSERT_NE(title, nullptr);
  EXPECT_FALSE(title->isEnabled());
  EXPECT_FALSE(title->isChecked());
}

TEST(Panels, EveryKindBuildsItsRow) {
  PanelsHost host;
  // Each field with a known widget takes the next grid row. The three in the "e" entry (no widget,
  // a section, an unknown kind) take none, so the rows run from 0 for a_label to 3 for d_text, go
  // on with 4 for f_input and end at 13 for o_spin.
  host.show(oneSection(R"(
    {"a_label": {"widget": "label", "nice_name": "Output"}},
    {"b_check": {"widget": "checkbox", "nice_name": "Use GPU", "tool_tips": "gpu tip", "default": true}},
    {"c_check2": {"widget": "checkbox2", "nice_name": "Denoise", "tool_tips": "denoise tip", "readOnly": true}},
    {"d_text": {"widget": "textbox", "nice_name": "Job", "tool_tips": "job tip", "default": "shot",
                "readOnly": true, "minWidth": 120, "maxWidth": 300}},
    {"e_nowidget": {"nice_name": "nothing"}, "e_section": {"widget": "section", "nice_name": "nothing"},
     "e_unknown": {"widget": "dial"}},
    {"f_input": {"widget": "textInput", "nice_name": "Filter", "tool_tips": "type to filter", "default": "abc"}},
    {"g_readonly": {"widget": "textboxReadOnly", "nice_name": "Scene", "tool_tips": "scene tip", "default": "a.mb",
                    "validator": "int", "maxWidth": 50}},
    {"h_button": {"widget": "textboxPushButton", "nice_name": "Plug-in", "tool_tips": "pick one",
                  "default": "abc", "pushButtonText": "Choose"}},
    {"i_dir": {"widget": "directoryPath", "nice_name": "Output Folder", "tool_tips": "dir tip", "default": "/tmp",
               "readOnly": true}},
    {"j_file": {"widget": "filePath", "nice_name": "Scene File", "tool_tips": "file tip"}},
    {"k_dec": {"widget": "slider", "nice_name": "Exposure", "min": 0, "max": 2.5, "default": 0.755, "typeStr": "s"}},
    {"l_int": {"widget": "slider", "type": "int", "nice_name": "Angle", "min": -10, "max": 10, "default": -5,
               "typeStr": "deg"}},
    {"m_cslider": {"widget": "checkBoxSlider", "nice_name": "Limit", "tool_tips": "limit tip", "min": 1,
                   "max": 64, "default": 8, "typeStr": "cores", "defaultCheckbox": true}},
    {"n_combo": {"widget": "comboBox", "nice_name": "Queue", "tool_tips": "queue tip", "values": ["Low", "High"],
                 "default": 1}},
    {"o_spin": {"widget": "spinBox", "nice_name": "Threads", "tool_tips": "spin tip", "min": 1, "max": 16,
                "default": 40}}
  )"));
  xPanelsWidget* panels = host.panels;
  saveScreenshot(&host.dialog);

  auto rowLabel = [](QWidget* value) { return qobject_cast<QLabel*>(sameRow(value, 0)); };
  // An ASSERT inside the lambda leaves only the lambda, so the test goes on with its next checks.
  auto checkLabel = [&](QWidget* value, const char* text) {
    QLabel* label = rowLabel(value);
    ASSERT_NE(label, nullptr) << text;
    EXPECT_EQ(label->text(), text);
    EXPECT_EQ(label->minimumWidth(), 215);
    EXPECT_EQ(label->maximumWidth(), 215);
    EXPECT_EQ(label->styleSheet(), "background-color: rgb(90,90,90);");
  };

  auto* heading = qobject_cast<QLabel*>(cellAt(panels->checkBoxWidget("S:b_check"), 0, 0));
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->text(), "Output   ");
  EXPECT_EQ(sameRow(heading, 2), heading) << "spans the row";
  EXPECT_EQ(heading->minimumHeight(), 25);
  EXPECT_EQ(heading->styleSheet(), "background-color: rgb(90,90,90);");

  QCheckBox* check = panels->checkBoxWidget("S:b_check");
  // Names shown without a label of their own, here and in the heading above, end in three spaces;
  // a label in column 0 shows the name as it is.
  EXPECT_EQ(check->text(), "Use GPU   ");
  EXPECT_EQ(rowOf(check), 1);
  EXPECT_EQ(sameRow(check, 0), check);
  EXPECT_TRUE(check->isChecked());
  EXPECT_EQ(check->toolTip(), "gpu tip");
  EXPECT_EQ(check->styleSheet(), "background-color: rgb(90,90,90);");

  // checkbox2 splits what checkbox keeps in one widget: the name goes into a label in column 0,
  // and the box in column 1 has neither text nor style.
  QCheckBox* check2 = panels->checkBoxWidget("S:c_check2");
  checkLabel(check2, "Denoise");
  EXPECT_EQ(sameRow(check2, 1), check2);
  EXPECT_TRUE(check2->text().isEmpty());
  EXPECT_TRUE(check2->styleSheet().isEmpty());
  EXPECT_FALSE(check2->isEnabled()) << "readOnly";

  QLineEdit* text = panels->lineEditWidget("S:d_text");
  checkLabel(text, "Job");
  EXPECT_EQ(sameRow(text, 1), text);
  EXPECT_EQ(text->text(), "shot");
  EXPECT_EQ(text->toolTip(), "job tip");
  EXPECT_EQ(text->placeholderText(), "job tip");
  EXPECT_TRUE(text->isClearButtonEnabled());
  EXPECT_TRUE(text->isReadOnly());
  EXPECT_EQ(text->minimumWidth(), 120);
  EXPECT_EQ(text->maximumWidth(), 300);
  EXPECT_EQ(text->styleSheet(), "background-color: rgb(40,40,40);");

  QLineEdit* input = panels->lineEditWidget("S:f_input");
  EXPECT_EQ(rowOf(input), 4) << "fields without a row take no row number";
  EXPECT_EQ(sameRow(input, 0), input);
  EXPECT_EQ(input->text(), "abc");
  // textInput uses its texts differently from textbox: the name becomes the tool tip, and
  // "tool_tips" serves as the placeholder alone.
  EXPECT_EQ(input->toolTip(), "Filter");
  EXPECT_EQ(input->placeholderText(), "type to filter");
  ASSERT_EQ(input->actions().size(), 1);
  EXPECT_EQ(input->actions()[0]->text(), "S:f_input");

  QLineEdit* readOnly = panels->lineEditWidget("S:g_readonly");
  checkLabel(readOnly, "Scene");
  EXPECT_TRUE(readOnly->isReadOnly());
  EXPECT_EQ(readOnly->text(), "a.mb");
  // The schema gives this field a "validator" and a "maxWidth" too, but both must be ignored, as
  // the null validator and a maximum above 50 show.
  EXPECT_EQ(readOnly->validator(), nullptr) << "only \"default\" applies";
  EXPECT_GT(readOnly->maximumWidth(), 50);

  QLineEdit* withButton = panels->lineEditWidget("S:h_button");
  checkLabel(withButton, "Plug-in");
  EXPECT_EQ(withButton->text(), "abc");
  EXPECT_EQ(withButton->toolTip(), "abc");
  EXPECT_EQ(withButton->placeholderText(), "pick one");
  EXPECT_FALSE(withButton->isClearButtonEnabled());
  auto* choose = qobject_cast<QPushButton*>(sameRow(withButton, 2));
  ASSERT_NE(choose, nullptr);
  EXPECT_EQ(choose->text(), "Choose");
  EXPECT_FALSE(choose->icon().isNull());

  // The two path kinds build alike rows, and the button's tool tip tells them apart. The button
  // has no text as long as its icon loads; BrowseButtonWithoutIconShowsSelect covers the other
  // case.
  for (const char* key : {"S:i_dir", "S:j_file"}) {
    QLineEdit* path = panels->lineEditWidget(key);
    auto* browse = qobject_cast<QPushButton*>(sameRow(path, 2));
    ASSERT_NE(browse, nullptr) << key;
    EXPECT_EQ(browse->toolTip(), QString(key) == "S:i_dir" ? "Browse for folder" : "Browse for file");
    EXPECT_TRUE(browse->text().isEmpty()) << "the folder icon loads";
    EXPECT_FALSE(browse->icon().isNull());
    EXPECT_EQ(browse->maximumWidth(), 80);
    EXPECT_EQ(path->placeholderText(), path->toolTip());
  }
  EXPECT_EQ(panels->lineEditWidget("S:i_dir")->text(), "/tmp");
  EXPECT_TRUE(panels->lineEditWidget("S:i_dir")->isReadOnly());
  EXPECT_TRUE(sameRow(panels->lineEditWidget("S:i_dir"), 2)->isEnabled()) << "browse stays usable";
  checkLabel(panels->lineEditWidget("S:j_file"), "Scene File");

  QSlider* decimal = panels->sliderWidget("S:k_dec");
  checkLabel(decimal, "Exposure");
  EXPECT_EQ(decimal->orientation(), Qt::Horizontal);
  EXPECT_EQ(decimal->property("valueType").toString(), "double") << "no \"type\" is decimal";
  // A slider holds whole numbers, so a decimal one works in hundredths: 2.5 becomes 250, and 0.755
  // becomes 75.5, cut to 75. The label keeps the digits the position loses and still shows 0.755.
  EXPECT_EQ(decimal->property("denom").toInt(), 100);
  EXPECT_EQ(decimal->minimum(), 0);
  EXPECT_EQ(decimal->maximum(), 250);
  EXPECT_EQ(decimal->value(), 75);
  auto* decimalLabel = qobject_cast<QLabel*>(sameRow(decimal, 2));
  ASSERT_NE(decimalLabel, nullptr);
  EXPECT_EQ(decimalLabel->text(), "0.755 s");
  EXPECT_EQ(decimalLabel->width(), 100);
  EXPECT_EQ(decimalLabel->alignment(), Qt::AlignCenter);

  QSlider* integer = panels->sliderWidget("S:l_int");
  EXPECT_EQ(integer->property("valueType").toString(), "integer");
  // An integer slider isn't scaled: position and value are the same number.
  EXPECT_EQ(integer->value(), -5);
  EXPECT_EQ(qobject_cast<QLabel*>(sameRow(integer, 2))->text(), "-5 deg");

  QSlider* limited = panels->sliderWidget("S:m_cslider");
  auto* limitBox = qobject_cast<QCheckBox*>(sameRow(limited, 0));
  ASSERT_NE(limitBox, nullptr);
  EXPECT_EQ(limitBox, panels->checkBoxWidget("S:m_cslider"));
  EXPECT_EQ(limitBox->text(), "Limit   ");
  EXPECT_TRUE(limitBox->isChecked());
  EXPECT_TRUE(limitBox->toolTip().isEmpty());
  EXPECT_EQ(limited->toolTip(), "limit tip");
  // This kind sets no "valueType", so code that branches on the property must allow for its
  // absence.
  EXPECT_FALSE(limited->property("valueType").isValid());
  EXPECT_EQ(limited->value(), 8);
  EXPECT_EQ(qobject_cast<QLabel*>(sameRow(limited, 2))->text(), "8 cores");

  QComboBox* combo = panels->comboBoxWidget("S:n_combo");
  checkLabel(combo, "Queue");
  // "default" is an index, not a text: 1 picks the second value.
  EXPECT_EQ(combo->currentText(), "High");
  EXPECT_EQ(combo->width(), 200);
  EXPECT_EQ(combo->toolTip(), "queue tip");

  QSpinBox* spin = panels->spinBoxWidget("S:o_spin");
  checkLabel(spin, "Threads");
  EXPECT_EQ(spin->value(), 16) << "clamped to the range";
  EXPECT_EQ(spin->width(), 75);
  EXPECT_EQ(spin->alignment(), Qt::AlignCenter);
  EXPECT_EQ(spin->styleSheet(), "background-color: rgb(40,40,40);");
  EXPECT_EQ(rowOf(spin), 13);
}

TEST(Panels, ComboBoxItemsAndDefaults) {
  // defaultMember brings its own trailing comma, so the empty string leaves valid JSON with no
  // "default" at all. An index in range is taken (1 gives b); 2 is past the end and falls back to
  // 0, as do a string, a fraction and a missing member; -1 selects nothing.
  const struct {
    const char* defaultMember;
    int index;
    const char* text;
  } cases[] = {
      {R"("default": 1,)", 1, "b"},   {R"("default": 2,)", 0, "a"},   {R"("default": -1,)", -1, ""},
      {R"("default": "1",)", 0, "a"}, {R"("default": 1.5,)", 0, "a"}, {"", 0, "a"},
  };
  for (const auto& c : cases) {
    xPanelsWidget panels;
    panels.SetSchema(
        oneSection(QString(R"({"c": {"widget": "comboBox", %1 "values": ["a", 5, "", "b", null]}})")
                       .arg(c.defaultMember)));
    QComboBox* box = panels.comboBoxWidget("S:c");
    // Of "a", 5, "", "b" and null only the non-empty strings become items. "default" counts in
    // that shortened list: b is item 1, though it stands at index 3 in the schema.
    ASSERT_EQ(box->count(), 2) << c.defaultMember;
    EXPECT_EQ(box->itemText(0), "a");
    EXPECT_EQ(box->itemText(1), "b");
    EXPECT_EQ(box->currentIndex(), c.index) << c.defaultMember;
    EXPECT_EQ(box->currentText(), c.text) << c.defaultMember;
  }

  PanelsHost host;
  host.show(oneSection(R"({"c": {"widget": "comboBox", "nice_name": "Read only", "readOnly": true,
                                  "minWidth": 50, "maxWidth": 260}},
                         {"n": {"widget": "comboBox", "nice_name": "Narrow", "values": ["png"], "maxWidth": 100}})"));
  QComboBox* box = host.panels->comboBoxWidget("S:c");
  EXPECT_FALSE(box->isEnabled());
  EXPECT_EQ(box->count(), 0);
  EXPECT_EQ(box->minimumWidth(), 50);
  EXPECT_EQ(box->maximumWidth(), 260);
  QComboBox* narrow = host.panels->comboBoxWidget("S:n");
  EXPECT_EQ(narrow->width(), 100) << "\"maxWidth\" below the fixed 200";
  EXPECT_EQ(sameRow(narrow, 0)->width(), 215) << "the label column keeps its width";
  saveScreenshot(&host.dialog);
}

TEST(Panels, DecimalSlidersScaleWithoutFloatingError) {
  // In binary, 0.29 * 100 is 28.999999999999996 and 4.35 * 100 is just below 435, so a plain cut
  // would lose a step. The slider must give 29 and 435, yet still cut real fractions: 0.755 ends
  // at 75 and 0.999 at 99. Labels show the value with three decimals.
  const struct {
    double minimum, maximum, value;
    int low, high, position;
    const char* label;
  } cases[] = {
      {0, 2.5, 0.755, 0, 250, 75, "0.755 s"}, {0, 1, 0.29, 0, 100, 29, "0.290 s"},
      {0, 1, 0.57, 0, 100, 57, "0.570 s"},    {-1.1, 2.55, -0.29, -110, 255, -29, "-0.290 s"},
      {0, 10, 4.35, 0, 1000, 435, "4.350 s"}, {0, 1, 0.999, 0, 100, 99, "0.999 s"},
  };
  QString fields;
  for (size_t i = 0; i < std::size(cases); ++i)
    fields += QString(R"(%1{"d%2": {"widget": "slider", "type": "float", "min": %3, "max": %4, "default": %5,
                               "typeStr": "s"}})")
                  .arg(i ? "," : "")
                  .arg(i)
                  .arg(cases[i].minimum, 0, 'g', QLocale::FloatingPointShortest)
                  .arg(cases[i].maximum, 0, 'g', QLocale::FloatingPointShortest)
                  .arg(cases[i].value, 0, 'g', QLocale::FloatingPointShortest);
  PanelsHost host;
  host.show(oneSection(fields));
  saveScreenshot(&host.dialog);
  // Taken after the rows are built, so a write-back caused by setting the starting positions would
  // already be in it. Such a write would lose digits, as position 75 stands for 0.75 and not for
  // 0.755.
  const QJsonObject before = host.panels->GetSchema();

  for (size_t i = 0; i < std::size(cases); ++i) {
    QSlider* slider = host.panels->sliderWidget(QString("S:d%1").arg(i));
    EXPECT_EQ(slider->minimum(), cases[i].low) << cases[i].value;
    EXPECT_EQ(slider->maximum(), cases[i].high) << cases[i].value;
    EXPECT_EQ(slider->value(), cases[i].position) << cases[i].value;
    EXPECT_EQ(qobject_cast<QLabel*>(sameRow(slider, 2))->text(), cases[i].label);
  }
  EXPECT_EQ(before,
            jsonObject(QString(R"({"schema": [{"S": {"fields": [%1]}}]})").arg(fields).toUtf8().constData()))
      << "untouched sliders write nothing back";

  // 1e12 times 100 is far outside the range of int, and converting such a double to int is
  // undefined in C++, so the result must be held at the limits.
  EXPECT_EQ(xPanelsWidget::sliderPosition(1e12, 100), INT_MAX);
  EXPECT_EQ(xPanelsWidget::sliderPosition(-1e12, 100), INT_MIN);
  xPanelsWidget panels;
  PanelRecord* panel = panels.AddPanel("P", xPanelsWidget::kPanelOpen);
  // The 0 before the unit is the scale. A refused row must not use up a place in the grid, so
  // nextRow stays 0.
  EXPECT_EQ(panels.AddDoubleSliderRow(panel, "P:x", "x", 0, 1, 0.5, 0, "s"), nullptr)
      << "scale 0 builds no row";
  EXPECT_EQ(panel->nextRow, 0u);
}

TEST(Panels, TextBoxValidatorsAndDefaults) {
  // `typed` goes in key by key and `shown` is what is left. The int validator drops the x and a
  // minus in the middle, so 12x-3 ends as 123. 1.5e stays, because it can still grow into a number
  // such as 1.5e3. In the regex case only the x is refused: "1-5," isn't a full match, but may
  // become one.
  const struct {
    const char* members;
    const char* typed;
    const char* shown;
  } cases[] = {
      {R"("validator": "int")", "12x-3", "123"},
      {R"("validator": "double")", "1.5e", "1.5e"},
      {R"("validator": "regex", "regex": "^(\\d+([:-]\\d+)?)(,(\\d+([:-]\\d+)?))*$")", "1-5,x7", "1-5,7"},
      {R"("validator": "regex")", "a b", "a b"},
      {R"("validator": "none", "regex": "^a$")", "xyz", "xyz"},
      {R"("default": 42)", "ok", "ok"},
  };
  PanelsHost host;
  QString fields;
  for (size_t i = 0; i < std::size(cases); ++i)
    fields += QString(R"(%1{"t%2": {"widget": "textbox", "nice_name": "Field %2", %3}})")
                  .arg(i ? "," : "")
                  .arg(i)
                  .arg(cases[i].members);
  host.show(oneSection(fields));
  for (size_t i = 0; i < std::size(cases); ++i) {
    QLineEdit* edit = host.panels->lineEditWidget(QString("S:t%1").arg(i));
    EXPECT_TRUE(edit->text().isEmpty()) << "a number is no default text";
    edit->setFocus();
    // Typing through key events is what brings the validator in; setText would bypass it.
    QTest::keyClicks(edit, cases[i].typed);
    EXPECT_EQ(edit->text(), cases[i].shown) << cases[i].members;
  }
  EXPECT_NE(qobject_cast<const QIntValidator*>(host.panels->lineEditWidget("S:t0")->validator()), nullptr);
  EXPECT_NE(qobject_cast<const QDoubleValidator*>(host.panels->lineEditWidget("S:t1")->validator()), nullptr);
  EXPECT_NE(
      qobject_cast<const QRegularExpressionValidator*>(host.panels->lineEditWidget("S:t2")->validator()),
      nullptr);
  EXPECT_EQ(host.panels->lineEditWidget("S:t3")->validator(), nullptr) << "\"regex\" without a pattern";
  EXPECT_EQ(host.panels->lineEditWidget("S:t4")->validator(), nullptr);
  saveScreenshot(&host.dialog);
}

TEST(Panels, BrowseButtonWithoutIconShowsSelect) {
  xPanelsWidget panels;
  // Set before SetSchema, because the browse buttons are built there. With no file at the path,
  // the button has to show a text in place of the icon.
  panels.SetBrowseIcon("/nonexistent/folder.png");
  panels.SetSchema(oneSection(R"({"d": {"widget": "directoryPath"}}, {"f": {"widget": "filePath"}})"));
  for (const char* key : {"S:d", "S:f"}) {
    auto* browse = qobject_cast<QPushButton*>(sameRow(panels.lineEditWidget(key), 2));
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(browse->text(), "Select") << key;
  }
  panels.resize(500, 200);
  saveScreenshot(&panels);
}

TEST(Panels, SecondSchemaAppendsAndTakesOverEqualKeys) {
  PanelsHost host;
  host.show(oneSection(R"({"name": {"widget": "textbox", "default": "first"}})"));
  QLineEdit* first = host.panels->lineEditWidget("S:name");
  // The second document adds panels instead of replacing them, even for a section name already
  // present. The key "S:name" then leads to the newer row; the older edit lives on but is no
  // longer what the key finds, so `first` had to be fetched before this call.
  PanelRecord* second = host.panels->SetSchema(jsonObject(R"({"schema": [
      {"S": {"fields": [{"name": {"widget": "textbox", "default": "second"}}]}, "T": {"fields": []}}]})"));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(panelTitleTexts(host.panels), QStringList({"S", "S", "T"}));
  QLineEdit* newer = host.panels->lineEditWidget("S:name");
  EXPECT_NE(newer, first);
  EXPECT_EQ(newer->text(), "second");
  EXPECT_EQ(first->text(), "first") << "the earlier row stays";
  ASSERT_EVENTUALLY_QT(newer->isVisible());
  EXPECT_EQ(host.panels->GetSchema().value("schema").toArray()[0].toObject().keys(), QStringList({"S", "T"}))
      << "the newer document is the stored one";
  saveScreenshot(&host.dialog);
}

TEST(Panels, SignalsWhileRowsAreBuilt) {
  xPanelsWidget panels;
  // The spies are connected before SetSchema because these signals fire while the rows are being
  // built, and a later spy would miss them.
  QSignalSpy indexes(&panels, qOverload<QString, int>(&xPanelsWidget::currentIndexChanged));
  QSignalSpy texts(&panels, &xPanelsWidget::lineEditChangeSignal);
  QSignalSpy clicks(&panels, qOverload<QString>(&xPanelsWidget::onClicked));
  panels.SetSchema(oneSection(R"(
    {"a": {"widget": "comboBox", "values": ["x", "y", "z"], "default": 2}},
    {"b": {"widget": "comboBox", "values": ["x", "y"], "default": 0}},
    {"c": {"widget": "textInput", "default": "abc"}},
    {"d": {"widget": "checkbox", "default": true}},
    {"e": {"widget": "slider", "min": 0, "max": 1, "default": 0.5, "typeStr": "s"}},
    {"f": {"widget": "checkBoxSlider", "min": 0, "max": 9, "default": 4, "defaultCheckbox": true}}
  )"));
  ASSERT_EQ(indexes.size(), 3);
  // Adding the first item to an empty combo box selects it, which signals 0; setting the default 2
  // then signals 2. For S:b the default equals the index already set, so nothing changes and there
  // is one signal, which makes three in total.
  EXPECT_EQ(indexes[0], QVariantList({"S:a", 0}));
  EXPECT_EQ(indexes[1], QVariantList({"S:a", 2}));
  EXPECT_EQ(indexes[2], QVariantList({"S:b", 0}));
  ASSERT_EQ(texts.size(), 1);
  EXPECT_EQ(texts[0], QVariantList({"S:c", "abc"}));
  // Both check boxes start out checked, but setting the state from code must not pass for a click.
  EXPECT_EQ(clicks.size(), 0);
  EXPECT_EQ(qobject_cast<QLabel*>(sameRow(panels.sliderWidget("S:e"), 2))->text(), "0.500 s")
      << "sliders are connected after their value is set";
}
