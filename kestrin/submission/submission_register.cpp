#include "kestrin/submission/submission_register.h"

#include "kestrin/shell/window/dialog_factories.h"
#include "kestrin/submission/dialog_analysis.h"
#include "kestrin/submission/dialog_app_profile_select.h"
#include "kestrin/submission/dialog_scene_analysis_single.h"
#include "kestrin/submission/submission_seams.h"

namespace {

struct SubmissionFactory {
  ShellDialog dialog;
  ShellDialogFactory make;
};

// Scene analysis: the "My Analysis" tab and the two windows of a dropped scene.
const SubmissionFactory kFactories[] = {
    {ShellDialog::Analysis, [](const ShellDialogArgs& args) -> QWidget* { return new DialogAnalysis(args.parent); }},
    {ShellDialog::AppProfileSelect,
     [](const ShellDialogArgs& args) -> QWidget* { return new DialogAppProfileSelect(args.application, args.parent); }},
    {ShellDialog::SceneAnalysisSingle,
     [](const ShellDialogArgs& args) -> QWidget* { return new DialogSceneAnalysisSingle(args.request, args.parent); }},
};

}  // namespace

void submissionRegisterDialogs() {
  for (const SubmissionFactory& factory : kFactories) shellSetDialogFactory(factory.dialog, factory.make);
  // The analysis log opens in the shell's log window, when a part has
  // registered one; without it the button stays disabled.
  if (!shellHasDialogFactory(ShellDialog::Log)) return;
  submissionSetLogWindow([](const QString& text, QWidget* parent) -> QWidget* {
    ShellDialogArgs args;
    args.parent = parent;
    args.text = text;
    return shellCreateDialog(ShellDialog::Log, args);
  });
}
