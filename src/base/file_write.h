#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file |path| with |bytes| only once all of them are written:
// they go to a temporary file beside it, which then takes its name. Returns
// an empty text on success, otherwise the system's reason (such as "No space
// left on device"), and the old file is left as it was.
QString WriteWholeFile(const QString& path, const QByteArray& bytes);
