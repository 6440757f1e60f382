#include "base/file_write.h"

#include <QSaveFile>

// The file is unbuffered on purpose: with a write buffer, a short write
// during commit() (disk full, size limit) goes unnoticed and a truncated
// file replaces the old one. Unbuffered, every write reports what it really
// wrote, and writing on after a short write brings out the system's reason.
QString WriteWholeFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();
  qsizetype written = 0;
  while (written < bytes.size()) {
    const qint64 count = file.write(bytes.constData() + written, bytes.size() - written);
    if (count <= 0) {
      const QString reason = file.errorString();
      file.cancelWriting();
      return reason;
    }
    written += count;
  }
  if (!file.commit()) return file.errorString();
  return {};
}
