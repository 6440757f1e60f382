// Where recordings are written and how they reach the name the user chose.
#include "camera/recording_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/file_access.h"

QString ReserveRecordingFile(const QString& folder, QString* reason) {
  QTemporaryFile file(QDir(folder).filePath("tmp_XXXXXX.avi"));
  file.setAutoRemove(false);
  if (!file.open()) {
    if (reason) *reason = "cannot create a recording file in " + folder + ": " + file.errorString();
    return {};
  }
  // A temporary file is private to its owner; a recording is an ordinary
  // file the user keeps.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(file.handle(), 0666 & ~mask);
  return file.fileName();
}

bool MoveRecording(const QString& recording, const QString& target, QString* reason) {
  const FileKind kind = KindOfFile(target);
  if (kind != FileKind::Missing && kind != FileKind::Regular) {
    if (reason) *reason = target + ": " + NotRegularFileReason(kind);
    return false;
  }
  // First beside the target under a name of its own (a copy when the folders
  // lie on different file systems), then over the target in one step.
  QTemporaryFile staged(target + ".XXXXXX.part");
  if (!staged.open()) {
    if (reason) *reason = "cannot write into the folder of " + target + ": " + staged.errorString();
    return false;
  }
  const QString stagedName = staged.fileName();
  staged.close();
  staged.remove();
  if (!QFile::rename(recording, stagedName)) {
    QFile::remove(stagedName);
    if (reason) *reason = "cannot move the recording to the folder of " + target;
    return false;
  }
  if (std::rename(QFile::encodeName(stagedName).constData(), QFile::encodeName(target).constData()) != 0) {
    const QString why = QString::fromLocal8Bit(std::strerror(errno));
    if (!QFile::rename(stagedName, recording) && reason) {
      *reason = "cannot rename the recording to " + target + " (" + why + "); it is kept as " + stagedName;
      return false;
    }
    if (reason) *reason = "cannot rename the recording to " + target + " (" + why + ")";
    return false;
  }
  return true;
}

QRect CropAreaInFrame(QPoint origin, int cropWidth, int cropHeight, int width, int height) {
  const QRect area = QRect(QPoint(origin.x() + std::min(cropWidth, 0), origin.y() + std::min(cropHeight, 0)),
                           QSize(std::abs(cropWidth), std::abs(cropHeight)));
  return area.intersected(QRect(0, 0, width, height));
}
