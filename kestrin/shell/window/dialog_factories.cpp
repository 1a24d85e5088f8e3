/*
 * Holds one factory slot per ShellDialog value beside a constant table that describes the same
 * windows. Registering a factory fills its slot and then runs the change hook; creating a window
 * looks the slot up and calls it, and modal execution builds on creation. The enum value is the
 * index into both arrays, so the table has to follow the enum's order. The slots and the hook are
 * shared by the functions here without a lock.
 */
#include "kestrin/shell/window/dialog_factories.h"

#include <QDialog>
#include <iterator>
#include <memory>

#include "kestrin/shell/window/main_window_form.h"

namespace {

using UI = Ui_MainWindow;

// The action column is a pointer to member, so the table can name a menu action at compile time
// and be applied to a form object later. A row may have a tab title and no action, as the job
// queue does, or an action and no title, as the job tray does.
constexpr ShellDialogRow kRows[] = {
    {ShellDialog::Analysis, "DialogAnalysis", &UI::actionAnalysis, "My Analysis", ":/ksn/Images/KSN_ICON_QUEUE.png"},
    {ShellDialog::JobProfiles, "DialogJobProfiles", &UI::actionProject_Job_Submissions, "My Profiles",
     ":/ksn/Images/KSN_ICON_PROJECTS.png"},
    {ShellDialog::RecentJobs, "DialogRecentJobs", &UI::actionRecent_Jobs, "My Recent Jobs",
     ":/ksn/Images/KSN_ICON_QUEUE.png"},
    {ShellDialog::RenderFarm, "DialogRenderFarm", &UI::actionRender_Farm, "My Render Farm",
     ":/ksn/Images/KSN_ICON_QUEUE.png"},
    {ShellDialog::Activity, "DialogActivity", &UI::actionShow_Activity_Log, "My Activity",
     ":/ksn/Images/KSN_ICON_ACTIVITY.png"},
    {ShellDialog::Archive, "DialogArchive", &UI::actionShow_Archived_Images, "My Archives",
     ":/ksn/Images/KSN_ICON_ARCHIVE.png"},
    {ShellDialog::Events, "DialogEvents", &UI::actionShow_Job_Events, "My Events", ":/ksn/Images/KSN_ICON_QUEUE.png"},
    {ShellDialog::Search, "DialogSearch", &UI::actionShow_Job_Reports, "My Reports",
     ":/ksn/Images/KSN_ICON_SEARCH.png"},
    {ShellDialog::Sync, "DialogSync", &UI::actionShow_Synced_Projects, "My Synced Projects",
     ":/ksn/Images/KSN_ICON_SYNC.png"},
    {ShellDialog::Transfers, "DialogTransfers", &UI::actionShow_Transfer_Queue, "My Transfers",
     ":/ksn/Images/KSN_ICON_TRANSFER2.png"},
    {ShellDialog::ChangePassword, "DialogChangePassword", &UI::actionChange_Password, nullptr, nullptr},
    {ShellDialog::PPI, "DialogPPI", &UI::actionProcessor_Performace_Index_PPI, nullptr, nullptr},
    {ShellDialog::RenderAccountManager, "DialogRenderAccountManager", &UI::actionRender_Account_Manager, nullptr,
     nullptr},
    {ShellDialog::Calculator, "DialogCalculator", &UI::actionRender_Farm_Calculator, nullptr, nullptr},
    {ShellDialog::Preferences, "DialogPreferences", &UI::actionPreferences, nullptr, nullptr},
    {ShellDialog::FtpProfiles, "DialogFtpProfiles", nullptr, nullptr, nullptr},
    {ShellDialog::AppProfileSelect, "DialogAppProfileSelect", nullptr, nullptr, nullptr},
    {ShellDialog::SceneAnalysisSingle, "DialogSceneAnalysisSingle", nullptr, nullptr, nullptr},
    {ShellDialog::Log, "DialogLog", nullptr, nullptr, nullptr},
    {ShellDialog::JobQueue, "DialogJobQueue", nullptr, "My Queue", ":/ksn/Images/KSN_ICON_QUEUE.png"},
    {ShellDialog::JobTray, "DialogJobTray", &UI::actionJob_tray, nullptr, nullptr},
};
constexpr size_t kRowCount = std::size(kRows);

// Swapping the rows of Events (6) and Search (7), for example, would give kRows[6] the value 7 and
// stop the build.
constexpr bool rowsInEnumOrder() {
  for (size_t i = 0; i < kRowCount; ++i)
    if (static_cast<size_t>(kRows[i].dialog) != i) return false;
  return true;
}
static_assert(rowsInEnumOrder(), "one row per dialog, in the order of ShellDialog");

ShellDialogFactory& factory(ShellDialog dialog) {
  // Being local, the array is constructed on the first call, so a registration made during static
  // initialisation of another source file still finds it ready.
  static ShellDialogFactory factories[kRowCount];
  return factories[static_cast<size_t>(dialog)];
}

std::function<void()>& changeHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

const ShellDialogRow* shellDialogRows(size_t* count) {
  *count = kRowCount;
  return kRows;
}

// Indexes without a search or a range check; the assertion on the row order is what makes the
// index name the right row.
const ShellDialogRow& shellDialogRow(ShellDialog dialog) { return kRows[static_cast<size_t>(dialog)]; }

void shellSetDialogFactory(ShellDialog dialog, ShellDialogFactory made) {
  // The slot is filled before the hook runs, so a hook that asks shellHasDialogFactory sees the
  // new state, also when an empty factory has just cleared it.
  factory(dialog) = std::move(made);
  if (changeHook()) changeHook()();
}

bool shellHasDialogFactory(ShellDialog dialog) { return static_cast<bool>(factory(dialog)); }

QWidget* shellCreateDialog(ShellDialog dialog, const ShellDialogArgs& args) {
  const ShellDialogFactory& made = factory(dialog);
  return made ? made(args) : nullptr;
}

// The new hook replaces the former one and is not called for factories registered earlier.
void shellSetDialogFactoryChangeHook(std::function<void()> hook) { changeHook() = std::move(hook); }

int shellExecDialog(ShellDialog dialog, QWidget* parent) {
  ShellDialogArgs args;
  args.parent = parent;
  // The pointer deletes the window although it has a parent: a QObject leaves its parent's child
  // list when destroyed, so it is not deleted again. The window must not also delete itself on
  // close.
  std::unique_ptr<QWidget> window(shellCreateDialog(dialog, args));
  auto* modal = qobject_cast<QDialog*>(window.get());
  // A widget that is not a QDialog gives -1 as well, and is deleted without having been shown.
  return modal ? modal->exec() : -1;
}
