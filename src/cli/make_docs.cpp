// Writes the manual pages and the bash completion from the programs' help
// texts, at build time: snipview-docs FOLDER writes FOLDER/snipview.1,
// FOLDER/snipview-cli.1 and FOLDER/snipview-cli.bash.
#include <QDir>
#include <QFile>
#include <cstdio>

#include "cli/cli_help.h"
#include "help/build_info.h"
#include "help/window_help.h"

namespace {

bool WriteText(const QString& path, const QString& text) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0) {
    std::fprintf(stderr, "snipview-docs: cannot write %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: snipview-docs FOLDER\n");
    return 2;
  }
  const QDir folder(QFile::decodeName(argv[1]));
  const bool written = WriteText(folder.filePath("snipview.1"), ManPageSource(WindowProgramHelp(), SnipviewVersion())) &&
                       WriteText(folder.filePath("snipview-cli.1"), ManPageSource(CliManPage(), SnipviewVersion())) &&
                       WriteText(folder.filePath("snipview-cli.bash"), BashCompletionScript());
  return written ? 0 : 1;
}
