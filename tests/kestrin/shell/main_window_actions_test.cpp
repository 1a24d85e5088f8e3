// The main window's actions: tab windows and modal dialogs from registered
// factories, the open-tab file, the studio's web pages, the console, a
// dropped scene file and the command-line folder's clean-up.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <sys/stat.h>
#include <utime.h>

#include "kestrin/shell/settings/clean_cli_folder.h"
#include "kestrin/shell/window/dialog_factories.h"
#include "kestrin/shell/settings/dialog_preferences.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_actions.h"
#include "kestrin/shell/window/main_window_form.h"
#include "kestrin/shell/window/restart.h"
#include "kestrin/shell/window/scene_drop.h"
#include "kestrin/shell/window/shell_dialogs.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/images/image_label.h"
#include "tests/kestrin/shell/shared_window.h"
#include "tests/support/qt/qt_messages.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"
#include "tests/support/test_env.h"

// A tab window of another part: counts its project reloads.
class StubTab : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  int reloads = 0;
 public slots:
  // The window does not know this class, so it can reach the slot only by name through Qt's
  // meta-object system. The name must therefore stay exactly as it is.
  void RequestProjectList() { ++reloads; }
};

// The profile chooser as the drop sees it: accepts or rejects itself once shown.
class StubChooser : public QDialog {
  Q_OBJECT
  Q_PROPERTY(QString selection MEMBER selection)
 public:
  StubChooser(QWidget* parent, bool accepts) : QDialog(parent) {
    // The zero timer fires once the chooser's event loop runs, which is after the caller has
    // started it. With this as the context, the timer is dropped if the chooser is destroyed
    // first.
    QTimer::singleShot(0, this, [this, accepts] { accepts ? accept() : reject(); });
  }
  // The drop code reads this as a property, by name. The value turns up as "appProfile" in the
  // analysis request.
  QString selection = "render";
};

namespace {

QStringList openTabLines() {
  QStringList lines = QString::fromStdString(readTestFile(shellOpenTabFile().toStdString())).split('\n');
  // The file ends with a line break, which leaves one empty string after the split. Only that one
  // is removed, so an empty line written for an unknown tab survives: "My Queue\n\n" gives two
  // entries.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// Every registration of the test is taken back at its end.
class Registered {
 public:
  // Declare it after whatever the factory captures by reference: locals are destroyed in reverse
  // order, so the factory is withdrawn first.
  Registered(ShellDialog dialog, ShellDialogFactory factory) : dialog_(dialog) {
    shellSetDialogFactory(dialog, std::move(factory));
  }
  // The main window is shared by the tests, so a factory left behind would enable its action in
  // later ones.
  ~Registered() { shellSetDialogFactory(dialog_, nullptr); }

 private:
  ShellDialog dialog_;
};

// The counter is held by reference and must outlive the registration. It tells a newly made tab
// from a reused one.
ShellDialogFactory countingTab(int& made) {
  return [&made](const ShellDialogArgs& args) -> QWidget* {
    ++made;
    return new StubTab(args.parent);
  };
}

// A modal stub that closes with the given result as soon as it runs.
struct ModalSeen {
  QWidget* parent = nullptr;
  // Turns null when the dialog is deleted, which lets a test check that nobody kept it.
  QPointer<QDialog> dialog;
  bool ran = false;
};
ShellDialogFactory closingDialog(int result, ModalSeen& seen) {
  return [result, &seen](const ShellDialogArgs& args) -> QWidget* {
    seen.parent = args.parent;
    seen.dialog = new QDialog(args.parent);
    // The timer fires inside the dialog's own event loop, so the dialog must really be run for ran
    // to become true. The flag is set before done(), which ends that loop.
    QTimer::singleShot(0, seen.dialog.data(), [&seen, result] {
      seen.ran = true;
      seen.dialog->done(result);
    });
    return seen.dialog;
  };
}

// A drag enters the window (which makes it the drop's target), then drops.
void drop(MainWindow* window, const QList<QUrl>& urls) {
  // Both events only point at this data, so it has to live until the drop has been handled.
  QMimeData data;
  data.setUrls(urls);
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &enter);
  // The window accepts entering files in every case tested here, even signed out; whether they are
  // of use is decided at the drop.
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &event);
}

// Hidden actions read as disabled: the check shows the action for a moment.
bool enabledWhenShown(QAction* action) {
  // The former visibility is put back afterwards, as the window is shared with other tests.
  const bool visible = action->isVisible();
  action->setVisible(true);
  const bool enabled = action->isEnabled();
  action->setVisible(visible);
  return enabled;
}

QUrl fileUrl(const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(path)); }

}  // namespace

TEST(MainWindowTabs, ActionsOpenCloseAndReopenTheirWindowAndTheFileKeepsEnglishTitles) {
  MainWindow* window = sharedWindow();
  SignedInLook look(window);
  Ui_MainWindow* ui = window->form();
  QTabWidget* tabs = ui->tabWidgetMain;
  // No factory is registered yet, and an action without one is disabled although the session is
  // signed in.
  EXPECT_FALSE(enabledWhenShown(ui->actionAnalysis));
  int analyses = 0, events = 0;
  {
    // Registering is enough to enable the action; the window needs no further call.
    Registered analysis(ShellDialog::Analysis, countingTab(analyses));
    Registered eventList(ShellDialog::Events, countingTab(events));
    EXPECT_TRUE(enabledWhenShown(ui->actionAnalysis));
    EXPECT_TRUE(enabledWhenShown(ui->actionShow_Job_Events));
    EXPECT_FALSE(enabledWhenShown(ui->actionRender_Farm));

    ui->actionAnalysis->trigger();
    ui->actionShow_Job_Events->trigger();
    // The queue's tab is always first, and new tabs are added behind it.
    ASSERT_EQ(tabs->count(), 3);
    // The tab shows the translated title, while the file checked below keeps the English one. The
    // file can thus be read back under another language.
    EXPECT_EQ(tabs->tabText(1), "Meine Analyse");
    EXPECT_EQ(tabs->widget(1), window->tabDialog(ShellDialog::Analysis));
    EXPECT_TRUE(ui->actionAnalysis->isChecked());
    EXPECT_EQ(openTabLines(), (QStringList{"My Queue", "My Analysis", "My Events"}));
    saveScreenshot(window, "open");

    // The second trigger closes the tab and deletes its window.
    QPointer<QWidget> first = window->tabDialog(ShellDialog::Analysis);
    ui->actionAnalysis->trigger();
    // Closing deletes the window at once, without a turn of the event loop; the pointer is null as
    // soon as trigger() returns.
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(ui->actionAnalysis->isChecked());
    EXPECT_EQ(openTabLines(), (QStringList{"My Queue", "My Events"}));
    // The third makes a fresh one at the end.
    ui->actionAnalysis->trigger();
    EXPECT_EQ(analyses, 2);
    // My Events moved up to position 1 when the first analysis tab closed, so the new one lands at
    // position 2.
    EXPECT_EQ(tabs->tabText(2), "Meine Analyse");

    // A tab the title map does not know is an empty line.
    auto* foreign = new QWidget;
    tabs->addTab(foreign, "Fremd");
    // My Events is open, so this trigger closes it, and that rewrites the file. Three tabs remain:
    // the queue, the analysis and the foreign one with its empty line.
    ui->actionShow_Job_Events->trigger();
    EXPECT_EQ(openTabLines(), (QStringList{"My Queue", "My Analysis", ""}));
    // Deleting the widget also takes its tab out of the tab widget, which leaves two.
    delete foreign;

    // An action without a factory, triggered by code, opens nothing and
    // leaves the file alone.
    ui->actionRender_Farm->trigger();
    // Triggering a checkable action flips its check mark, so the window has to take the mark back
    // when nothing opened.
    EXPECT_FALSE(ui->actionRender_Farm->isChecked());
    EXPECT_EQ(tabs->count(), 2);
    // Closes the last extra tab, so that the shared window is left with the queue alone.
    ui->actionAnalysis->trigger();
  }
  EXPECT_EQ(tabs->count(), 1);
  // With the block left, both factories are withdrawn and the action is disabled again.
  EXPECT_FALSE(enabledWhenShown(ui->actionAnalysis));
}

// The shell's own preferences need no other part: the window registers them.
TEST(MainWindowDialogs, ThePreferencesActionOpensTheShellsPreferencesDialog) {
  MainWindow* window = sharedWindow();
  // The shared window may have registered this factory already, so it is taken away to show that
  // the next call brings it back.
  shellSetDialogFactory(ShellDialog::Preferences, nullptr);
  EXPECT_FALSE(enabledWhenShown(window->form()->actionPreferences));
  shellRegisterShellDialogs();
  EXPECT_TRUE(enabledWhenShown(window->form()->actionPreferences));
  ShellDialogArgs args;
  args.parent = window;
  // The dialog also has the window as its parent. Deleting it here first is fine in Qt, because a
  // child leaves its parent's list when it is destroyed.
  std::unique_ptr<QWidget> dialog(shellCreateDialog(ShellDialog::Preferences, args));
  EXPECT_NE(qobject_cast<DialogPreferences*>(dialog.get()), nullptr);
}

TEST(MainWindowDialogs, ModalActionsRunTheirDialogOnceAndAcceptedPreferencesReloadTheProfiles) {
  MainWindow* window = sharedWindow();
  Ui_MainWindow* ui = window->form();
  // Pointers to members let each row name its action independently of the form object.
  struct Case {
    QAction* Ui_MainWindow::*action;
    ShellDialog dialog;
  } cases[] = {{&Ui_MainWindow::actionChange_Password, ShellDialog::ChangePassword},
               {&Ui_MainWindow::actionProcessor_Performace_Index_PPI, ShellDialog::PPI},
               {&Ui_MainWindow::actionRender_Account_Manager, ShellDialog::RenderAccountManager},
               {&Ui_MainWindow::actionRender_Farm_Calculator, ShellDialog::Calculator}};
  for (const Case& c : cases) {
    // A fresh record for each row, declared before the registration that refers to it.
    ModalSeen seen;
    EXPECT_FALSE(enabledWhenShown(ui->*c.action));
    Registered modal(c.dialog, closingDialog(QDialog::Accepted, seen));
    EXPECT_TRUE(enabledWhenShown(ui->*c.action));
    (ui->*c.action)->trigger();
    const char* name = shellDialogRow(c.dialog).className;
    // trigger() returns only after the modal dialog has closed, so the results can be read
    // straight away.
    EXPECT_EQ(seen.parent, window) << name;
    EXPECT_TRUE(seen.ran) << name;
    // The dialog must be deleted by the action itself; it would otherwise stay with the window as
    // its parent.
    EXPECT_TRUE(seen.dialog.isNull()) << name;
  }

  int profiles = 0;
  Registered profileTab(ShellDialog::JobProfiles, countingTab(profiles));
  // Opens the profile tab, which the accepted preferences have to tell to reload its projects.
  ui->actionProject_Job_Submissions->trigger();
  auto* tab = qobject_cast<StubTab*>(window->tabDialog(ShellDialog::JobProfiles));
  ASSERT_NE(tab, nullptr);
  // The rejected run comes first: the counter adds up over both runs, so it must read 0 and then
  // 1.
  for (int result : {QDialog::Rejected, QDialog::Accepted}) {
    ModalSeen seen;
    Registered preferences(ShellDialog::Preferences, closingDialog(result, seen));
    ui->actionPreferences->trigger();
    EXPECT_EQ(tab->reloads, result == QDialog::Accepted ? 1 : 0);
  }
  // The second trigger closes the tab while its factory is still registered, and the shared window
  // is left as it was.
  ui->actionProject_Job_Submissions->trigger();
}

TEST(MainWindowPages, OnlyWebAddressesOpenAndTheConsoleStartsInTheInstallFolder) {
  MainWindow* window = sharedWindow();
  Ui_MainWindow* ui = window->form();
  QList<QUrl> opened;
  // Takes the place of the browser. Returning true reports a successful start, so no error box
  // appears.
  shellSetUrlOpener([&](const QUrl& url) {
    opened << url;
    return true;
  });
  struct Case {
    const char* address;
    bool opens;
  } cases[] = {{"https://north.example/support", true}, {" http://north.example/forum ", true},
               {"file:///etc/passwd", false},           {"ksn-custom://north.example/x", false},
               {"javascript:alert(1)", false},          {"https://", false},
               {"", false}};
  for (const Case& c : cases) {
    opened.clear();
    EXPECT_EQ(shellOpenWebPage(c.address, window), c.opens) << c.address;
    EXPECT_EQ(opened.size(), c.opens ? 1 : 0) << c.address;
  }

  // Each row ties a session address to what should open it. The logo has no action, so its row is
  // opened by a double click on the label.
  struct Page {
    QString* address;
    QAction* Ui_MainWindow::*action;
  } pages[] = {{&g_sessionSupportUrl, &Ui_MainWindow::actionSupport_Page},
               {&g_sessionPurchaseCreditsUrl, &Ui_MainWindow::actionPuchase_Render_Credits},
               {&g_sessionCreditCalculatorUrl, &Ui_MainWindow::actionCredit_Calculator},
               {&g_sessionForumUrl, &Ui_MainWindow::actionForum},
               {&g_sessionLogoUrl, nullptr}};
  opened.clear();
  int n = 0;
  for (const Page& page : pages) {
    *page.address = QString("https://north.example/page%1").arg(n++);
    if (page.action)
      (ui->*page.action)->trigger();
    else
      emit ui->labelLogo->mouseDoubleClickSignal(nullptr);
    // Cleared at once, so each address is set only during its own turn and none is left for later
    // tests.
    page.address->clear();
  }
  ASSERT_EQ(opened.size(), 5);
  // The numbers were given out in the order of the rows, so page i at place i shows that every
  // entry opened its own address.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(opened[i].path(), QString("/page%1").arg(i));
  shellSetUrlOpener(nullptr);

  struct Start {
    QString program, folder;
    QStringList arguments;
  };
  std::vector<Start> starts;
  // Records the start instead of running a program, together with the folder it would start in.
  shellSetProcessStarterIn([&](const QString& program, const QStringList& arguments, const QString& folder) {
    starts.push_back({program, folder, arguments});
    return true;
  });
  const QString savedInstall = g_installPath;
  g_installPath = "/opt/vantrel";
  qputenv("TERMINAL", "/usr/bin/stand-in-terminal");
  ui->actionKXD_terminal->trigger();
  qunsetenv("TERMINAL");
  // With TERMINAL gone from the environment the action falls back to x-terminal-emulator.
  ui->actionKXD_terminal->trigger();
  // The path and the starter are global, so both are restored before the first check can end the
  // test.
  g_installPath = savedInstall;
  shellSetProcessStarterIn(nullptr);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0].program, "/usr/bin/stand-in-terminal");
  EXPECT_EQ(starts[1].program, "x-terminal-emulator");
  for (const Start& start : starts) {
    EXPECT_EQ(start.folder, "/opt/vantrel");
    EXPECT_TRUE(start.arguments.isEmpty());
  }
}

// Without a browser or a terminal the action says so instead of doing
// nothing: once, over the window, naming what did not start.
TEST(MainWindowPages, APageWithoutABrowserAndAConsoleWithoutATerminalAreReported) {
  MainWindow* window = sharedWindow();
  Ui_MainWindow* ui = window->form();
  struct Box {
    QWidget* parent;
    QString text;
  };
  std::vector<Box> boxes;
  uiSetMessageBoxHook([&](QMessageBox::Icon, QWidget* parent, const QString&, const QString& text,
                          QMessageBox::StandardButtons) {
    boxes.push_back({parent, text});
    return QMessageBox::Ok;
  });
  // False stands for a system on which no browser could be started.
  shellSetUrlOpener([](const QUrl&) { return false; });
  g_sessionForumUrl = "https://north.example/forum";
  ui->actionForum->trigger();
  g_sessionForumUrl.clear();
  shellSetUrlOpener(nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].parent, window);
  EXPECT_TRUE(boxes[0].text.contains("No web browser")) << boxes[0].text.toStdString();
  EXPECT_TRUE(boxes[0].text.contains("https://north.example/forum"));

  // The real start, of a program that is not there.
  qputenv("TERMINAL", "/nonexistent/terminal-of-nobody");
  // No starter is installed here, so the action tries to run the named program and fails because
  // the file does not exist.
  ui->actionKXD_terminal->trigger();
  qunsetenv("TERMINAL");
  // The hook writes into the local vector, so it is removed before the assertion that may leave
  // the test.
  uiSetMessageBoxHook(nullptr);
  // The browser's box is still in the list, so the console's is the second one.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].parent, window);
  EXPECT_TRUE(boxes[1].text.contains("/nonexistent/terminal-of-nobody")) << boxes[1].text.toStdString();
  EXPECT_TRUE(boxes[1].text.contains("TERMINAL"));
}

TEST(SceneDrop, OnlyALoneMayaSceneWithAProfileOpensTheChooserThenTheAnalysis) {
  MainWindow* window = sharedWindow();
  TempDir folder;
  mkdir(folder.file("shots").c_str(), 0700);
  // scene.ma and scene.MA are two files on a file system that tells letter case apart. The content
  // is the same throughout, so the outcome depends on names and not on what is in the files.
  for (const char* name : {"scene.ma", "scene.MA", "other.mb", "notes.txt", "shots/shot.ma"})
    writeTestFile(folder.file(name), "//Maya ASCII");
  std::vector<int> chooserApps;
  std::vector<QPointer<QWidget>> analyses;
  std::vector<QString> requests;
  bool chooserAccepts = true;
  // The factory reads chooserAccepts at the time of each drop, so the test can change the user's
  // answer without registering again.
  Registered chooser(ShellDialog::AppProfileSelect, [&](const ShellDialogArgs& args) -> QWidget* {
    chooserApps.push_back(args.application);
    return new StubChooser(args.parent, chooserAccepts);
  });
  Registered analysis(ShellDialog::SceneAnalysisSingle, [&](const ShellDialogArgs& args) -> QWidget* {
    requests.push_back(args.request);
    auto* shown = new QDialog(args.parent);
    shown->setWindowTitle("Scene Analyzer");
    shown->resize(600, 150);
    analyses.emplace_back(shown);
    return shown;
  });

  // The extension table and the profile check.
  EXPECT_EQ(analysisSceneExtensions(), (QStringList{"mb", "ma"}));
  // The table wants the bare ending in lower case: "MB" and ".mb" both give 0, the value for an
  // unsupported file.
  for (const char* other : {"MB", ".mb", "max", ""}) EXPECT_EQ(analysisAppFromExtension(other), 0) << other;
  EXPECT_EQ(analysisAppFromExtension("ma"), 1);

  const QUrl scene = fileUrl(folder.file("scene.ma"));
  // Signed out, nothing happens.
  drop(window, {scene});
  {
    SignedInLook look(window);
    // Each entry is a profile name, a colon and the application it belongs to. Application 1 is
    // matched by the "render" entry.
    g_appProfileList = "render:Autodesk Maya,fast:Blender";
    EXPECT_TRUE(analysisHasAppProfile(1));
    struct Case {
      const char* what;
      QList<QUrl> urls;
    } nothing[] = {
        {"upper-case extension", {fileUrl(folder.file("scene.MA"))}},
        {"two scenes", {scene, fileUrl(folder.file("other.mb"))}},
        {"a folder holding a scene", {fileUrl(folder.file("shots"))}},
        {"a scene with a folder", {scene, fileUrl(folder.file("shots"))}},
        {"a text file", {fileUrl(folder.file("notes.txt"))}},
    };
    QtMessageCapture messages;
    for (const Case& c : nothing) {
      drop(window, c.urls);
      // The list is not cleared between the rows, so a chooser opened by any one of them would
      // also show in those after it.
      EXPECT_TRUE(chooserApps.empty()) << c.what;
    }
    // Of the refused drops, the text file's is the one checked for a debug message naming the
    // path.
    EXPECT_TRUE(messages.messages(QtDebugMsg)
                    .contains("Unsupported file format: " + QString::fromStdString(folder.file("notes.txt"))));
    // The flag is reset right after the drop, so that the next refusal can only come from the
    // profile list.
    g_sessionDropSubmitDisabled = true;
    drop(window, {scene});
    g_sessionDropSubmitDisabled = false;
    // Only a Blender profile is left, so a Maya scene has nothing to be submitted with.
    g_appProfileList = "fast:Blender";
    drop(window, {scene});
    EXPECT_TRUE(chooserApps.empty());

    g_appProfileList = "render:Autodesk Maya";
    chooserAccepts = false;
    drop(window, {scene});
    // The chooser ran exactly once over all the drops so far and was told application 1. It was
    // rejected, so no analysis was requested.
    EXPECT_EQ(chooserApps, std::vector<int>{1});
    EXPECT_TRUE(requests.empty());

    chooserAccepts = true;
    drop(window, {scene});
    ASSERT_EQ(requests.size(), 1u);
    // The analysis gets its whole task as one JSON text: the scene's path, the application's
    // number and the chosen profile.
    const QJsonObject request = QJsonDocument::fromJson(requests[0].toUtf8()).object();
    EXPECT_EQ(request.value("path").toString(), QString::fromStdString(folder.file("scene.ma")));
    EXPECT_EQ(request.value("templateId").toInt(), 1);
    EXPECT_EQ(request.value("appProfile").toString(), "render");
    // Checks the raw text too: the JSON is in the indented form, four blanks deep, not the compact
    // one.
    EXPECT_TRUE(requests[0].contains("\n    \"appProfile\": \"render\""));
    ASSERT_FALSE(analyses[0].isNull());
    EXPECT_TRUE(analyses[0]->isVisible());
    // The analysis window is not modal and nobody waits for it, so it has to delete itself when
    // closed.
    EXPECT_TRUE(analyses[0]->testAttribute(Qt::WA_DeleteOnClose));
    saveScreenshot(analyses[0]);
    analyses[0]->close();
    // Qt puts this deletion off until the event loop runs, so the test waits for it instead of
    // checking at once.
    EXPECT_EVENTUALLY_QT(analyses[0].isNull());
    g_appProfileList.clear();
  }

  QMimeData text;
  // Text that merely looks like a file name carries no addresses, and the window turns it away as
  // soon as it enters.
  text.setText("scene.ma");
  QDragEnterEvent plain(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &plain);
  EXPECT_FALSE(plain.isAccepted());
  QMimeData files;
  files.setUrls({scene});
  QDragEnterEvent withFiles(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &withFiles);
  EXPECT_TRUE(withFiles.isAccepted());
}

TEST(CleanCliFolder, EmptiesTheFolderOnceItIsADayOldAndKeepsIt) {
  sharedWindow();
  const std::string folder = (g_appDataFolder + "/tmpcli").toStdString();
  mkdir(folder.c_str(), 0700);
  writeTestFile(folder + "/job.txt", "x");
  // The folder was made a moment ago, so the first run must leave the file alone.
  CleanCliFolderThread young;
  young.start();
  ASSERT_TRUE(young.wait(20000));
  EXPECT_EQ(readTestFile(folder + "/job.txt"), "x");

  // 90000 seconds are 25 hours, just over the 86400 of a day.
  struct utimbuf old = {time(nullptr) - 90000, time(nullptr) - 90000};
  // Set after the file was written, because adding a file renews the folder's time. The file
  // itself stays new, so it is the folder's age that decides.
  ASSERT_EQ(utime(folder.c_str(), &old), 0);
  CleanCliFolderThread due;
  due.start();
  ASSERT_TRUE(due.wait(20000));
  EXPECT_EQ(access((folder + "/job.txt").c_str(), F_OK), -1);
  // The contents are gone but the folder stays.
  EXPECT_EQ(access(folder.c_str(), F_OK), 0);
}

#include "main_window_actions_test.moc"
