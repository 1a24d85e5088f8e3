// What the job submission dialog uses of windows that other parts of the
// client bring: the FTP profile store of the transfer settings and the log
// window. Each part installs its side from main.cpp when it lands; until
// then the dialog offers no FTP profile and its analysis-log button stays
// disabled. Tests install stand-ins. GUI thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

struct HLV_CONTAINER;
class QWidget;

// The FTP profiles ("ftp_profile_list.dat"): every profile's name, and a
// copy of the profile whose name matches without regard to case (the
// caller frees it; null when none). A profile holds its name in 0x70001
// and its password, opened from the store, in plain text in 0x70004
// (unset when it does not open).
struct SubmissionFtpProfiles {
  std::function<QStringList()> names;
  std::function<HLV_CONTAINER*(const QString& name)> find;
};
// Empty functions withdraw the store.
void submissionSetFtpProfiles(SubmissionFtpProfiles profiles);
QStringList submissionFtpProfileNames();
HLV_CONTAINER* submissionFindFtpProfile(const QString& name);

// A new log window over the text, with no job, index or frames and its
// update button shown; the caller titles, shows and owns it.
using SubmissionLogWindow = std::function<QWidget*(const QString& text, QWidget* parent)>;
void submissionSetLogWindow(SubmissionLogWindow make);
bool submissionHasLogWindow();
QWidget* submissionMakeLogWindow(const QString& text, QWidget* parent);
