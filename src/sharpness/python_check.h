#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "base/result_log.h"

class PythonEngine;

// The Python installations of the machine and the check of the embedded
// interpreter that the first MTF command runs.

// One Python 3 installation found on the machine.
struct PythonInstallation {
  QString displayName;  // "Python 3.11 (/usr/bin/python3.11)"
  QString program;      // the program's path as found
  bool engine = false;  // the installation the program embeds
};

// The folders searched for installations: those of PATH, then /usr/bin and
// /usr/local/bin.
QStringList PythonSearchFolders();

// The installations in |folders|: programs named python3.N, one entry per
// distinct program (symbolic links resolved), in folder order. The
// installation the program embeds (version |engineVersion|, program
// |engineProgram|) comes first, marked as built in, whether found or not.
std::vector<PythonInstallation> FindPythonInstallations(const QStringList& folders,
                                                        const QString& engineProgram,
                                                        const QString& engineVersion);

// Starts programs, each given as the program followed by its arguments, and
// returns a function that waits for all of them and gives the standard
// output of each as text, in the same order ("" for a program that cannot
// start).
using ProgramRunner = std::function<std::function<QStringList()>(const QList<QStringList>& commands)>;

// Starts the commands side by side as child processes, without a shell.
std::function<QStringList()> StartProgramsForOutput(const QList<QStringList>& commands);

// The first-use check of the interpreter the program embeds: its program's
// answer to "--version" (run through |run|), with a warning when the
// version is not 3.7 to 3.14, then the numpy and the scikit-learn version
// as the embedded interpreter itself imports them (empty without
// |engine|), appended to |log|.
void CheckEmbeddedPython(ResultLog& log, const ProgramRunner& run, PythonEngine* engine);
