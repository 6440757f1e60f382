#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include "cli/cli.h"

// What one in-process run of snipview-cli printed and returned.
struct CliRun {
  int status = -1;
  QString out;
  QString err;
};

inline CliRun RunTool(const QStringList& arguments) {
  CliRun run;
  QTextStream out(&run.out);
  QTextStream err(&run.err);
  run.status = RunCli(arguments, out, err);
  out.flush();
  err.flush();
  return run;
}
