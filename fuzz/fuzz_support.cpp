#include "fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "imaging/image_file.h"

namespace {

// The toolkit's warnings about damaged files would fill the log at every
// input and slow the run down; fatal messages still end it.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtFatalMsg) return;
  std::fprintf(stderr, "%s\n", qPrintable(message));
  abort();
}

}  // namespace

void StartToolkit() {
  // Kept to the end of the process and never destroyed: the toolkit's own
  // clean-up at exit would run after parts of it are gone.
  static QGuiApplication* application = nullptr;
  if (application) return;
  qInstallMessageHandler(QuietMessages);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "snipview-fuzz";
  static char* argv[] = {name, nullptr};
  application = new QGuiApplication(argc, argv);
}

void StartToolkitForPictures() {
  StartToolkit();
  SetImagePixelLimit(1 << 22);
}

QByteArray InputBytes(const uint8_t* data, size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

QString ScratchFolder() {
  // In memory where there is such a file system: the writers flush every
  // file to the disk, which would make most of the time of a run.
  static const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                                  : QDir::tempPath();
  static QTemporaryDir folder(base + QStringLiteral("/snipview-fuzz-XXXXXX"));
  if (!folder.isValid()) abort();
  return folder.path();
}

QString WriteScratchFile(const QString& name, const QByteArray& bytes) {
  const QString path = ScratchFolder() + '/' + name;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) abort();
  return path;
}

QList<QByteArray> SplitParts(const QByteArray& bytes, int most) {
  static const QByteArray kSeparator("\n----\n");
  QList<QByteArray> parts;
  qsizetype start = 0;
  while (parts.size() + 1 < most) {
    const qsizetype at = bytes.indexOf(kSeparator, start);
    if (at < 0) break;
    parts << bytes.mid(start, at - start + 1);  // keeps the line end
    start = at + kSeparator.size();
  }
  parts << bytes.mid(start);
  return parts;
}

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", what);
  abort();
}
