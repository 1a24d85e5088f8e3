// Small text files of the client: style sheets, lists of lines (open tabs,
// column choices) and data files, read and written as UTF-8.
#pragma once

#include <QString>
#include <QStringList>

// The file's lines joined with no separator (line breaks dropped); empty when
// the file does not open.
QString uiReadTextFile(const QString& path);
// One entry per line; empty when the file does not open.
QStringList uiReadLines(const QString& path);
// Creates or truncates the file and writes each entry followed by a line
// break; false when the file does not open.
bool uiWriteLines(const QString& path, const QStringList& lines);
