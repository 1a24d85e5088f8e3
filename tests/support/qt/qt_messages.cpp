/*
 * Records Qt's messages in one list shared by the whole process, because a Qt message handler is a
 * plain function that carries no object. The mutex lets threads log while a test reads.
 */
#include "tests/support/qt/qt_messages.h"

#include <mutex>
#include <utility>
#include <vector>

namespace {

std::mutex g_mutex;
std::vector<std::pair<QtMsgType, QString>> g_messages;

void collect(QtMsgType type, const QMessageLogContext&, const QString& message) {
  std::lock_guard<std::mutex> guard(g_mutex);
  g_messages.emplace_back(type, message);
}

}  // namespace

QtMessageCapture::QtMessageCapture() {
  {
    // Emptied before the handler goes in, so no message of an earlier capture shows up.
    std::lock_guard<std::mutex> guard(g_mutex);
    g_messages.clear();
  }
  previous_ = qInstallMessageHandler(collect);
}

// Restores the handler found at construction, so nested captures must end in reverse order.
QtMessageCapture::~QtMessageCapture() { qInstallMessageHandler(previous_); }

QStringList QtMessageCapture::messages() const {
  std::lock_guard<std::mutex> guard(g_mutex);
  QStringList all;
  for (const auto& entry : g_messages) all.append(entry.second);
  return all;
}

QStringList QtMessageCapture::messages(QtMsgType type) const {
  std::lock_guard<std::mutex> guard(g_mutex);
  QStringList selected;
  for (const auto& entry : g_messages)
    if (entry.first == type) selected.append(entry.second);
  return selected;
}
