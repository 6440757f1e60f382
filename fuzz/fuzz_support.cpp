#include "fuzz_support.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

void StartToolkit() {
  static std::unique_ptr<QGuiApplication> application;
  if (application) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "snipview-fuzz";
  static char* argv[] = {name, nullptr};
  application = std::make_unique<QGuiApplication>(argc, argv);
}

QByteArray InputBytes(const uint8_t* data, size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

QString ScratchFolder() {
  static QTemporaryDir folder;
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
