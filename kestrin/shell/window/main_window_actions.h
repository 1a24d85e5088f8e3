// What the main window's actions open besides the windows of dialog
// factories (dialog_factories.h): web pages of the signed-in studio, the
// command console, and the file of open tabs. GUI thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWidget;

// Opens an address in the desktop's browser; false when no browser could be
// started. By default QDesktopServices; a test puts a recorder in its place
// (an empty hook gives the default back).
using ShellUrlOpener = std::function<bool(const QUrl& url)>;
void shellSetUrlOpener(ShellUrlOpener opener);

// The addresses come from the service: only http and https pages with a
// host are opened; anything else is logged and ignored, and an empty
// address does nothing. True when the page was handed to the opener; when
// the opener fails, an information box over `parent` tells the user.
bool shellOpenWebPage(const QString& address, QWidget* parent);

// The terminal program of the command console: $TERMINAL, else
// x-terminal-emulator.
QString shellConsoleProgram();

// "mainTabList.dat" of the configuration folder.
QString shellOpenTabFile();
// The English title of each tab text (its key in g_tabTitles), in order;
// an empty line for a text without one.
QStringList shellEnglishTabTitles(const QStringList& tabTexts);
