#include "app/recent_files.h"

#include <QFile>
#include <QSaveFile>

#include "base/error.h"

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
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList list;
  // A menu entry stands for every line above the first empty one; what
  // follows an empty line is not part of the list.
  while (!file.atEnd()) {
    QString line = QString::fromUtf8(file.readLine());
    if (line.endsWith('\n')) line.chop(1);
    if (line.endsWith('\r')) line.chop(1);
    if (line.isEmpty()) break;
    list << line;
  }
  return list;
}

void WriteRecentFiles(const QString& fileName, const QStringList& list) {
  QByteArray text;
  for (const QString& path : list) text += path.toUtf8() + '\n';
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
    throw SnipviewError(
        QStringLiteral("Cannot write the recent-files list \"%1\": %2").arg(fileName, file.errorString()));
}
