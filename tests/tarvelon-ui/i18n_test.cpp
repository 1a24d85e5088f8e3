/*
 * Checks the translation table, the functions that apply it to texts, dialogs and main windows,
 * and the culture name taken from the environment. The table is process-wide: hlvI18nLoad replaces
 * it and the lookups and widget translators read it, so a test loads it first and the fixture
 * empties it afterwards. The widget tests build English widgets, translate them, and compare both
 * the texts and the debug lines that list missing entries. The last test relies on a culture that
 * is remembered from the first request on.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tarvelon-ui/i18n/i18n_table.h"
#include "tarvelon-ui/i18n/translate.h"
#include "tests/support/qt/qt_messages.h"
#include "tests/support/qt/screenshot.h"

namespace {

// Sets (or, for nullopt, unsets) an environment variable for the length of a
// scope.
class ScopedEnv {
 public:
  // The name is kept as a pointer, so it must outlive the object; the tests pass string literals.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // The value is copied, because setenv or unsetenv may invalidate the memory getenv points to.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  // A variable that did not exist is removed again, not left behind as an empty string, which
  // programs may treat differently.
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The tests of widget translation load their own table; the table is
// process-wide, so each fixture leaves it empty.
class TranslationTest : public ::testing::Test {
 protected:
  // Loading an empty text fails but still clears the table, as the first case of the load test
  // shows.
  void TearDown() override { hlvI18nLoad(""); }
};

// "Hidden label" and "Choice" have entries, so when a dialog leaves them in English the cause is
// the walk over its widgets, not the table. "Missing text" has none and is the one to be reported.
const char* kFrenchTable = R"({"locale": "fr-FR.UTF-8", "utf8": [
  {"string": "Settings", "i18n": "Réglages"},
  {"string": "Name", "i18n": "Nom"},
  {"string": "Options", "i18n": "Choix"},
  {"string": "Enabled", "i18n": "Activé"},
  {"string": "Inner", "i18n": "Intérieur"},
  {"string": "Apply", "i18n": "Appliquer"},
  {"string": "Open file", "i18n": "Ouvrir"},
  {"string": "Save", "i18n": "Enregistrer"},
  {"string": "Hidden label", "i18n": "Étiquette cachée"},
  {"string": "Choice", "i18n": "Option"},
  {"string": "File", "i18n": "Fichier"},
  {"string": "Quit", "i18n": "Quitter"}]})";

}  // namespace

TEST_F(TranslationTest, LoadKeepsWhatTheTextHolds) {
  struct Case {
    const char* name;
    std::string text;
    // Valid JSON is not enough: with an empty "utf8" list the load returns false and the locale
    // stays empty.
    bool loaded;
    // The part from the dot on is dropped and the first hyphen becomes an underscore: de-DE.UTF-8
    // gives de_DE, and pt-BR-x.UTF-8 gives pt_BR-x.
    std::string locale;
    // A key without a translation comes back unchanged. A later entry replaces an earlier one even
    // when it has no translation: Yes first means Ja, then Yes again.
    std::vector<std::pair<std::string, std::string>> translations;  // key -> expected lookup
    // Being present differs from being translated: Help, listed without a translation, is present
    // and translates to itself.
    std::vector<std::string> keysPresent;
    std::vector<std::string> keysAbsent;
    // A value of the wrong type ends the load at that point with a printed message. Open, read
    // before it, stays translated, Close is present without a translation, Save is never reached,
    // and the load still counts as successful. Text that is not JSON is refused as a whole, with
    // nothing printed.
    bool jsonException;
  } cases[] = {
      {"empty text", "", false, "", {{"Cancel", "Cancel"}}, {}, {"Cancel"}, false},
      {"no entries", R"({"locale": "de-DE.UTF-8", "utf8": []})", false, "", {}, {}, {}, false},
      {"one entry",
       R"({"locale": "de-DE.UTF-8", "utf8": [{"string": "Cancel", "i18n": "Abbrechen"}]})",
       true, "de_DE", {{"Cancel", "Abbrechen"}, {"OK", "OK"}}, {"Cancel"}, {"OK"}, false},
      {"entry without translation",
       R"({"locale": "de-DE.UTF-8", "utf8": [{"string": "Help"}, {"string": "OK", "i18n": "Gut"}]})",
       true, "de_DE", {{"Help", "Help"}, {"OK", "Gut"}}, {"Help"}, {}, false},
      {"later entry wins",
       R"({"utf8": [{"string": "Yes", "i18n": "Ja"}, {"string": "No", "i18n": "Nein"},
                    {"string": "Yes"}, {"string": "No", "i18n": "Nee"}]})",
       true, "", {{"Yes", "Yes"}, {"No", "Nee"}}, {"Yes"}, {}, false},
      {"translation of the wrong type",
       R"({"locale": "de-DE.UTF-8", "utf8": [{"string": "Open", "i18n": "Öffnen"},
          {"string": "Close", "i18n": 7}, {"string": "Save", "i18n": "Speichern"}]})",
       true, "de_DE", {{"Open", "Öffnen"}, {"Close", "Close"}, {"Save", "Save"}}, {"Open", "Close"},
       {"Save"}, true},
      {"not JSON", R"({"utf8": [{"string": "Yes", "i18n": "Ja"}] // comment})", false, "", {}, {}, {"Yes"}, false},
      {"other members and elements skipped",
       R"({"locale": "pt-BR-x.UTF-8", "extra": 1, "utf8": [3, "text", {"i18n": "lost"},
          {"string": "Stop", "i18n": "Parar", "note": true}]})",
       true, "pt_BR-x", {{"Stop", "Parar"}}, {"Stop"}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fills the table with a key that none of the cases use, so a leftover from the previous load
    // would show.
    hlvI18nLoad(R"({"locale": "xx-XX.UTF-8", "utf8": [{"string": "Old", "i18n": "Alt"}]})");
    ::testing::internal::CaptureStdout();
    // Just this call runs while standard output is captured, so the text compared below comes from
    // the load alone.
    bool loaded = hlvI18nLoad(c.text);
    std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(loaded, c.loaded);
    EXPECT_EQ(hlvI18nIsLoaded(), c.loaded);
    EXPECT_EQ(hlvI18nGetLocale(), c.locale);
    EXPECT_FALSE(hlvI18nHasText("Old")) << "a load replaces the whole table";
    for (const auto& [key, expected] : c.translations) EXPECT_EQ(hlvI18nTranslate(key), expected) << key;
    for (const std::string& key : c.keysPresent) EXPECT_TRUE(hlvI18nHasText(key)) << key;
    for (const std::string& key : c.keysAbsent) EXPECT_FALSE(hlvI18nHasText(key)) << key;
    if (c.jsonException)
      EXPECT_EQ(printed.rfind("JSON exception: what: ", 0), 0u) << printed;
    else
      EXPECT_EQ(printed, "");
  }
}

TEST_F(TranslationTest, TextKeepsItsPunctuationAndReportsMisses) {
  ASSERT_TRUE(hlvI18nLoad(kFrenchTable));
  // Outer spaces go, and a closing colon or single dot is kept. Several dots, spaced or not,
  // become " ...", so "Open file . ." ends as "Ouvrir ...". A miss is listed without its colon,
  // and a text with letters outside 7-bit ASCII, such as "Déjà vu", is not listed.
  struct Case {
    QString text;
    QString translated;
    QStringList missing;
  } cases[] = {
      {"  Name:  ", "Nom:", {}},
      {"Open file...", "Ouvrir ...", {}},
      {"Open file . .", "Ouvrir ...", {}},
      {"Save.", "Enregistrer.", {}},
      {"Save", "Enregistrer", {}},
      {"Unknown text:", "Unknown text:", {"Unknown text"}},
      {"Déjà vu", "Déjà vu", {}},
      {"", "", {}},
  };
  for (const Case& c : cases) {
    // A new list for each text, so the misses compared are those of one call.
    QStringList missing;
    EXPECT_EQ(uiTranslateString(c.text, missing), c.translated) << c.text.toStdString();
    EXPECT_EQ(missing, c.missing) << c.text.toStdString();
    QStringList missingToo;
    // The second function must return the same text; its list is passed because the call needs one
    // and is not compared.
    EXPECT_EQ(uiTranslateText(c.text, missingToo), c.translated);
  }
}

namespace {

// A dialog with every kind of child the translation treats differently.
struct SampleDialog {
  // The dialog is the ancestor of all the widgets below and deletes them, so the pointers are
  // valid as long as this object lives and must not be deleted by hand.
  QDialog dialog;
  QLabel* name;
  QGroupBox* options;
  QCheckBox* enabled;
  QGroupBox* inner;
  QPushButton* apply;
  QLabel* hidden;
  QRadioButton* choice;
  QLabel* untranslated;

  SampleDialog() {
    dialog.setWindowTitle("Settings");
    auto* layout = new QVBoxLayout(&dialog);
    name = new QLabel("Name:", &dialog);
    layout->addWidget(name);
    options = new QGroupBox("Options", &dialog);
    auto* optionsLayout = new QVBoxLayout(options);
    enabled = new QCheckBox("Enabled", options);
    optionsLayout->addWidget(enabled);
    // A group box inside a group box, which shows that the walk goes down more than one level.
    inner = new QGroupBox("Inner", options);
    auto* innerLayout = new QVBoxLayout(inner);
    apply = new QPushButton("Apply", inner);
    innerLayout->addWidget(apply);
    optionsLayout->addWidget(inner);
    layout->addWidget(options);
    // A bare QWidget between the dialog and the label: the label is a descendant of the dialog but
    // not a direct child.
    auto* plain = new QWidget(&dialog);
    auto* plainLayout = new QVBoxLayout(plain);
    hidden = new QLabel("Hidden label", plain);
    plainLayout->addWidget(hidden);
    layout->addWidget(plain);
    choice = new QRadioButton("Choice", &dialog);
    layout->addWidget(choice);
    untranslated = new QLabel("Missing text", &dialog);
    layout->addWidget(untranslated);
  }
};

}  // namespace

TEST_F(TranslationTest, DialogTranslatesItsChildrenAndGroupBoxes) {
  ASSERT_TRUE(hlvI18nLoad(kFrenchTable));
  SampleDialog sample;
  QtMessageCapture capture;
  uiTranslateDialog(&sample.dialog);

  EXPECT_EQ(sample.dialog.windowTitle(), "Réglages");
  EXPECT_EQ(sample.name->text(), "Nom:");
  EXPECT_EQ(sample.options->title(), "Choix");
  EXPECT_EQ(sample.enabled->text(), "Activé");
  EXPECT_EQ(sample.inner->title(), "Intérieur");
  EXPECT_EQ(sample.apply->text(), "Appliquer");
  EXPECT_EQ(sample.hidden->text(), "Hidden label") << "a plain container is not entered";
  EXPECT_EQ(sample.choice->text(), "Choice") << "radio buttons are not translated";
  // The report starts with the window title, already translated, and the class name. "Choice" is
  // not in it, since a skipped widget is not a missing text.
  EXPECT_EQ(capture.messages(QtDebugMsg),
            QStringList({"Réglages QDialog Missing translations:", "Missing text"}));
  sample.dialog.show();
  saveScreenshot(&sample.dialog);
}

TEST_F(TranslationTest, DialogStaysEnglishWithoutTableOrUnderEnUs) {
  // The second table does translate "Name", so the label staying "Name:" shows that the en-US
  // locale alone turns translation off.
  for (const char* text :
       {"", R"({"locale": "en-US.UTF-8", "utf8": [{"string": "Name", "i18n": "Nom"}]})"}) {
    hlvI18nLoad(text);
    SampleDialog sample;
    QtMessageCapture capture;
    uiTranslateDialog(&sample.dialog);
    // Both entry points run on the same dialog and must leave it alone.
    uiTranslateMainWindow(&sample.dialog);
    EXPECT_EQ(sample.dialog.windowTitle(), "Settings") << text;
    EXPECT_EQ(sample.name->text(), "Name:") << text;
    // No message of any kind may appear; in English nothing counts as missing.
    EXPECT_TRUE(capture.messages().isEmpty()) << text;
  }
  uiTranslateDialog(nullptr);
}

TEST_F(TranslationTest, MainWindowTranslatesEveryDescendantAndItsMenus) {
  ASSERT_TRUE(hlvI18nLoad(kFrenchTable));
  QMainWindow window;
  window.setWindowTitle("Settings");
  QMenu* file = window.menuBar()->addMenu("File");
  QAction* quit = file->addAction("Quit");
  auto* central = new QWidget(&window);
  auto* layout = new QVBoxLayout(central);
  auto* plain = new QWidget(central);
  auto* hidden = new QLabel("Hidden label", plain);
  auto* group = new QGroupBox("Options", central);
  auto* groupLayout = new QVBoxLayout(group);
  auto* enabled = new QCheckBox("Enabled", group);
  auto* apply = new QPushButton("Apply", group);
  groupLayout->addWidget(enabled);
  groupLayout->addWidget(apply);
  layout->addWidget(plain);
  layout->addWidget(group);
  // Makes the widgets descendants of the window's central area before the translation starts its
  // search.
  window.setCentralWidget(central);

  QtMessageCapture capture;
  uiTranslateMainWindow(&window);
  // The table has an entry for "Settings", yet the title stays: unlike the dialog function, this
  // one does not touch the window title.
  EXPECT_EQ(window.windowTitle(), "Settings");
  EXPECT_EQ(file->title(), "Fichier");
  EXPECT_EQ(quit->text(), "Quitter");
  EXPECT_EQ(hidden->text(), "Étiquette cachée") << "all descendants are reached";
  EXPECT_EQ(group->title(), "Choix");
  // The group box visits its children and the search reaches them again:
  // the second pass finds no entry for the translated texts and keeps them;
  // "Appliquer" is 7-bit and so reported, "Activé" is not.
  EXPECT_EQ(enabled->text(), "Activé");
  EXPECT_EQ(apply->text(), "Appliquer");
  // The report names the class without a title in front, and it lists "Appliquer" because of the
  // second visit.
  EXPECT_EQ(capture.messages(QtDebugMsg),
            QStringList({"QMainWindow Missing translations:", "Appliquer"}));
  window.show();
  saveScreenshot(&window);
}

TEST(UiCulture, ComesFromTheLocaleVariables) {
  // LC_ALL comes before LC_MESSAGES and that before LANG. An empty value counts as unset, but "C"
  // is an answer: with LC_ALL=C the German LANG is not consulted and the culture is empty. The
  // value is cut at the dot, so fr_FR.UTF-8@euro gives fr_FR.
  struct Case {
    std::optional<std::string> all, messages, lang;
    std::string culture;
  } cases[] = {
      {std::nullopt, std::nullopt, "pt_BR.UTF-8", "pt_BR"},
      {std::nullopt, "fr_FR.UTF-8@euro", "de_DE.UTF-8", "fr_FR"},
      {"C", std::nullopt, "de_DE.UTF-8", ""},
      {"C.UTF-8", std::nullopt, std::nullopt, ""},
      {std::nullopt, std::nullopt, "POSIX", ""},
      {std::nullopt, std::nullopt, std::nullopt, ""},
      {"", "", "de_AT", "de_AT"},
  };
  for (const Case& c : cases) {
    // All three variables are set or removed in each round, so the environment the tests were
    // started in cannot influence a case.
    ScopedEnv all("LC_ALL", c.all), messages("LC_MESSAGES", c.messages), lang("LANG", c.lang);
    EXPECT_EQ(hlvI18nCultureFromEnvironment(), c.culture) << c.lang.value_or("-");
  }
}

TEST(UiCulture, FirstAnswerIsKept) {
  // The answer is kept for the whole process, so this test needs to be the first to call
  // hlvI18nGetUiCulture.
  ScopedEnv all("LC_ALL", std::nullopt), messages("LC_MESSAGES", std::nullopt);
  {
    ScopedEnv lang("LANG", "pt_BR.UTF-8");
    EXPECT_EQ(hlvI18nGetUiCulture(), "pt_BR");
  }
  ScopedEnv lang("LANG", "de_DE.UTF-8");
  // LANG now says German; hlvI18nCultureFromEnvironment would follow it, but the remembered answer
  // stays.
  EXPECT_EQ(hlvI18nGetUiCulture(), "pt_BR");
}
