// A scene file dropped on the main window starts a scene analysis: the
// scene analysis's lookups over its table of scene extensions and the
// session's application profiles, and the request the drop builds. The drop
// itself is MainWindow::dropEvent (scene_drop.cpp). GUI thread only.
#pragma once

#include <QString>
#include <QStringList>

// The extensions that can be analysed, without the dot, in table order: "mb", "ma".
QStringList analysisSceneExtensions();
// The application of an extension compared exactly ("ma" is Maya, 1; "MA"
// and ".ma" are nothing, 0).
int analysisAppFromExtension(const QString& extension);
// True when the session's application-profile list ("profile:application"
// entries, comma-separated) holds a profile of the application.
bool analysisHasAppProfile(int application);

// The analysis request: "path", "templateId" and "appProfile", indented by
// four blanks.
QString analysisRequestText(const QString& path, int application, const QString& profile);
