/*
 * Gives the shell a way to build eight of its dialogs without knowing their classes. A constant
 * table pairs each ShellDialog value with a function that creates the window on args.parent, and
 * jobsRegisterDialogs hands every pair to shellSetDialogFactory. Registering creates no window;
 * one is made only when a factory is called.
 */
#include "kestrin/jobs/jobs_register.h"

#include "kestrin/jobs/dialog_activity.h"
#include "kestrin/jobs/dialog_events.h"
#include "kestrin/jobs/dialog_job_profiles.h"
#include "kestrin/jobs/dialog_job_queue.h"
#include "kestrin/jobs/dialog_job_tray.h"
#include "kestrin/jobs/dialog_log.h"
#include "kestrin/jobs/dialog_recent_jobs.h"
#include "kestrin/jobs/dialog_search.h"
#include "kestrin/shell/window/dialog_factories.h"

namespace {

struct JobsFactory {
  ShellDialog dialog;
  ShellDialogFactory make;
};

// The one factory that also reads args.text. WA_DeleteOnClose makes Qt delete the window when it
// closes, so a pointer kept by the caller must not be used after that.
QWidget* makeLog(const ShellDialogArgs& args) {
  auto* log = new DialogLog(args.text, QString(), QString(), 0, 0, 0, false, args.parent);
  log->setAttribute(Qt::WA_DeleteOnClose);
  return log;
}

const JobsFactory kFactories[] = {
    {ShellDialog::Activity, [](const ShellDialogArgs& args) -> QWidget* { return new DialogActivity(args.parent); }},
    {ShellDialog::Events, [](const ShellDialogArgs& args) -> QWidget* { return new DialogEvents(args.parent); }},
    {ShellDialog::Log, makeLog},
    {ShellDialog::RecentJobs, [](const ShellDialogArgs& args) -> QWidget* { return new DialogRecentJobs(args.parent); }},
    {ShellDialog::Search, [](const ShellDialogArgs& args) -> QWidget* { return new DialogSearch(args.parent); }},
    {ShellDialog::JobQueue, [](const ShellDialogArgs& args) -> QWidget* { return new DialogJobQueue(args.parent); }},
    {ShellDialog::JobTray, [](const ShellDialogArgs& args) -> QWidget* { return new DialogJobTray(args.parent); }},
    {ShellDialog::JobProfiles, [](const ShellDialogArgs& args) -> QWidget* { return new DialogJobProfiles(args.parent); }},
};

}  // namespace

void jobsRegisterDialogs() {
  for (const JobsFactory& factory : kFactories) shellSetDialogFactory(factory.dialog, factory.make);
}
