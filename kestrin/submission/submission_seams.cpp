/*
 * Keeps two replaceable hooks, the FTP profile store and the log window maker, and tests each
 * function before calling it, so callers get an empty list, null or false while nothing is
 * installed.
 */
#include "kestrin/submission/submission_seams.h"

namespace {

// Built at first use, so it is ready however early a setter runs.
SubmissionFtpProfiles& ftpProfiles() {
  static SubmissionFtpProfiles profiles;
  return profiles;
}

SubmissionLogWindow& logWindow() {
  static SubmissionLogWindow make;
  return make;
}

}  // namespace

void submissionSetFtpProfiles(SubmissionFtpProfiles profiles) { ftpProfiles() = std::move(profiles); }

QStringList submissionFtpProfileNames() { return ftpProfiles().names ? ftpProfiles().names() : QStringList(); }

HLV_CONTAINER* submissionFindFtpProfile(const QString& name) {
  return ftpProfiles().find ? ftpProfiles().find(name) : nullptr;
}

void submissionSetLogWindow(SubmissionLogWindow make) { logWindow() = std::move(make); }

bool submissionHasLogWindow() { return static_cast<bool>(logWindow()); }

QWidget* submissionMakeLogWindow(const QString& text, QWidget* parent) {
  return logWindow() ? logWindow()(text, parent) : nullptr;
}
