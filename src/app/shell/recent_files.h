#pragma once

#include <QString>
#include <QStringList>

// The recent-files list: full paths, most recent first, kept in a plain text
// file with one path a line.

// The most paths the list keeps.
constexpr int kMaxRecentFiles = 45;

// The list with |path| put first and every later entry equal to it (exactly,
// letter case included) removed.
QStringList WithRecentFile(QStringList list, const QString& path);

// The list cut to its first kMaxRecentFiles entries.
QStringList TrimmedRecentFiles(QStringList list);

// The paths of the file up to its first empty line (a line ending may be
// "\n" or "\r\n"); empty when the file is missing or unreadable.
QStringList ReadRecentFiles(const QString& fileName);

// Writes the paths, one a line. The file is replaced only when the new one is
// complete; throws SnipviewError when it cannot be written.
void WriteRecentFiles(const QString& fileName, const QStringList& list);
