#include <unistd.h>

#include <csignal>

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

#include "cli/cli.h"
#include "base/file_access.h"
#include "base/memory_tuning.h"

int main(int argc, char** argv) {
  KeepLargeBuffersForReuse();
  // A write beyond the file size limit fails like one on a full disk (the
  // old file stays, the reason is reported) instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  // The command-line tool never opens a window. Without a desktop session
  // there is no runtime folder; give the windowless platform the one it would
  // fall back to, so that it does not warn about it on stderr.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    const QString runtime = QDir::tempPath() + "/runtime-" + QString::number(getuid());
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
  }
  QGuiApplication app(argc, argv);
  QTextStream out(stdout);
  QTextStream err(stderr);
  const int status = RunCli(ArgumentsFromBytes(argc, argv), out, err);
  out.flush();
  err.flush();
  return status;
}
