// Preview images of user events, written into the client's temporary folder
// as "preview-image-<n>.png"; n counts up for the process from 0 and starts
// again at 0 once it has passed 10000. Any thread.
#pragma once

#include <QString>

QString shellNextPreviewImagePath(const QString& folder);
