#include "app/shell/recent_files.h"

#include <QFile>

#include "base/error.h"
#include "base/file_access.h"

QStringList WithRecentFile(QStringList list, const QString& path) {
  list.removeAll(path);
  list.prepend(path);
  return list;
}

QStringList TrimmedRecentFiles(QStringList list) {
  while (list.size() > kMaxRecentFiles) list.removeLast();
  return list;
}

QStringList ReadRecentFiles(const QString& fileName) {
  QFile file;
  QString reason;
  if (!OpenRegularFileForReading(fileName, file, reason)) return {};
  QStringList list;
  // A menu entry stands for every line above the first empty one; what
  // follows an empty line is not part of the list.
  while (!file.atEnd()) {
    // Paths are kept as the bytes they are, whether UTF-8 or not.
    QString line = PathFromBytes(file.readLine());
    if (line.endsWith('\n')) line.chop(1);
    if (line.endsWith('\r')) line.chop(1);
    if (line.isEmpty()) break;
    list << line;
  }
  return list;
}

void WriteRecentFiles(const QString& fileName, const QStringList& list) {
  QByteArray text;
  for (const QString& path : list) text += PathBytes(path) + '\n';
  QString reason;
  if (!WriteWholeFile(fileName, text, reason))
    throw SnipviewError(QStringLiteral("Cannot write the recent-files list \"%1\": %2").arg(fileName, reason));
}
