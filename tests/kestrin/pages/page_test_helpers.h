// What the tests of the job pages read and set by object name, and the
// render command a filled page gives.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStringList>
#include <string>

#include "cloudapi/apps/app_render.h"
#include "halvex/container/container.h"
#include "halvex/core/store.h"
#include "tarvelon/layouts/cloud_job.h"

inline QLineEdit* edit(QWidget* page, const char* name) { return page->findChild<QLineEdit*>(name); }
inline QComboBox* combo(QWidget* page, const char* name) { return page->findChild<QComboBox*>(name); }
inline QCheckBox* check(QWidget* page, const char* name) { return page->findChild<QCheckBox*>(name); }
inline QSlider* slider(QWidget* page, const char* name) { return page->findChild<QSlider*>(name); }
inline QLabel* label(QWidget* page, const char* name) { return page->findChild<QLabel*>(name); }
inline QWidget* widget(QWidget* page, const char* name) { return page->findChild<QWidget*>(name); }

inline QStringList items(QComboBox* box) {
  QStringList texts;
  for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
  return texts;
}

// The application record's text, "<unset>" or "<no record>".
inline std::string optionText(HLV_CONTAINER* job, HLV_CONTAINER_OID oid) {
  hlvContainerPtr options(hlvContainerBinaryGetCon(job, CLOUD_JOB_TEMPLATE_OPTIONS));
  if (!options) return "<no record>";
  return hlvContainerIsSet(options.get(), oid) ? hlvContainerGetText(options.get(), oid) : "<unset>";
}

// The job's command line from `from` on (the application's own rows), or
// the whole line when `from` is missing.
inline std::string commandFrom(HLV_CONTAINER* job, const char* from) {
  CStore store;
  const char* command = zqvCloudAppRenderCommand(job, &store);
  std::string line = command ? command : "<no line>";
  const size_t at = line.find(from);
  return at == std::string::npos ? line : line.substr(at);
}

// The page's required fields filled: project, scene, output and prefix
// (on pages that have one).
template <typename Page>
void fillRequired(Page& page, const char* prefix = "shot") {
  edit(&page, "lineEditProjectDir")->setText("/p");
  edit(&page, "lineEditSceneName")->setText("/scenes/shot");
  edit(&page, "lineEditOutputDir")->setText("/out");
  if (QLineEdit* imagePrefix = edit(&page, "lineEditImagePrefix")) imagePrefix->setText(prefix);
}
