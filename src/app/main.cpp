#include <QApplication>
#include <QIcon>
#include <QTextStream>
#include <QTimer>
#include <csignal>

#include "app/shell/main_window.h"
#include "app/sharpness/mtf_commands.h"
#include "base/file_access.h"
#include "base/settings_location.h"
#include "base/error.h"
#include "base/memory_tuning.h"
#include "colourchart/default_settings.h"
#include "help/build_info.h"
#include "help/window_help.h"

int main(int argc, char** argv) {
  KeepLargeBuffersForReuse();
  // A write beyond the file size limit fails like one on a full disk (the
  // old file stays, the reason is reported) instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  // The help and the version need no window, so they come before the
  // application object, which needs a display.
  const QStringList given = ArgumentsFromBytes(argc, argv);
  if (AsksForHelp(given) || AsksForVersion(given)) {
    QTextStream out(stdout);
    out << (AsksForHelp(given) ? WindowProgramHelpText() : VersionLine("snipview") + "\n");
    return 0;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("Snipview");
  QApplication::setDesktopFileName("snipview");
  QApplication::setWindowIcon(QIcon(":/snipview.svg"));

  // The settings and the recent files live beside the program; an installed
  // program, whose folder cannot be written, keeps them in the user's
  // configuration folder.
  const QString executable = QCoreApplication::applicationFilePath();
  const SettingsFiles files = ProgramSettingsFiles(executable);
  // The settings shipped with the program fill in the sections the settings
  // file lacks; whatever it holds is never changed.
  try {
    AddMissingChartSections(files.settingsPath);
  } catch (const SnipviewError& error) {
    qWarning("%s", qPrintable(error.Message()));
  }

  TForm_Main::Options options;
  options.settingsPath = files.settingsPath;
  options.recentFilesPath = files.recentFilesPath;
  // Read after the application object has taken its own options (-style ...).
  options.arguments = ArgumentsFromBytes(argc, argv);  // the window takes the first five
  TForm_Main window(options);
  window.show();
  // The interpreter starts while the user looks at the window.
  QTimer::singleShot(0, [] { WarmUpMtfInterpreter(); });
  return app.exec();
}
