#include "tarvelon-ui/common/text_files.h"

#include <QFile>
#include <QTextStream>

namespace {

// Reads every line of a text file; false when it does not open.
template <typename EachLine>
bool readLines(const QString& path, EachLine eachLine) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  QTextStream stream(&file);
  // The locale's codec would turn the UTF-8 of these files into Latin-1
  // under the "C" locale.
  stream.setCodec("UTF-8");
  while (!stream.atEnd()) eachLine(stream.readLine());
  return true;
}

}  // namespace

QString uiReadTextFile(const QString& path) {
  QString text;
  readLines(path, [&](const QString& line) { text += line; });
  return text;
}

QStringList uiReadLines(const QString& path) {
  QStringList lines;
  readLines(path, [&](const QString& line) { lines.append(line); });
  return lines;
}

bool uiWriteLines(const QString& path, const QStringList& lines) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
  QTextStream stream(&file);
  stream.setCodec("UTF-8");
  for (const QString& line : lines) stream << line << '\n';
  stream.flush();
  return stream.status() == QTextStream::Ok;
}
