/*
 * Lists the machine's Python 3 installations and checks the interpreter the program embeds.
 * FindPythonInstallations puts the embedded interpreter first, then scans each folder for
 * python3.N programs in numeric order, skipping any whose resolved file was already listed.
 * StartProgramsForOutput launches every command at once and returns a closure that owns the
 * processes and gathers their output only when called. CheckEmbeddedPython uses such a runner so
 * that the "--version" child runs while the engine imports numpy and sklearn.
 */
#include "sharpness/python_check.h"

#include "sharpness/python_engine.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <memory>
#include <utility>

QStringList PythonSearchFolders() {
  QStringList folders = qEnvironmentVariable("PATH").split(':', Qt::SkipEmptyParts);
  folders << "/usr/bin" << "/usr/local/bin";
  // removeDuplicates keeps the first occurrence, so PATH order wins and the two fixed folders are
  // added only when PATH lacks them.
  folders.removeDuplicates();
  return folders;
}

std::vector<PythonInstallation> FindPythonInstallations(const QStringList& folders,
                                                        const QString& engineProgram,
                                                        const QString& engineVersion) {
  std::vector<PythonInstallation> found;
  const QString engineFile = QFileInfo(engineProgram).canonicalFilePath();
  found.push_back({QString("Python %1 (built in: %2)").arg(engineVersion, engineProgram), engineProgram, true});
  QSet<QString> seen;
  // Seeding the embedded program's resolved file keeps a python3.N link to it from being listed a
  // second time; a nonexistent program resolves to "" and seeds nothing.
  if (!engineFile.isEmpty()) seen.insert(engineFile);
  // The glob also matches names like python3.11-config; this anchored pattern drops them.
  static const QRegularExpression name(QStringLiteral("^python3\\.(\\d+)$"));
  for (const QString& folder : folders) {
    // python3.N of the folder by N.
    std::vector<std::pair<int, QFileInfo>> programs;
    for (const QFileInfo& entry : QDir(folder).entryInfoList({"python3.*"}, QDir::Files | QDir::Executable)) {
      const QRegularExpressionMatch match = name.match(entry.fileName());
      if (match.hasMatch()) programs.emplace_back(match.captured(1).toInt(), entry);
    }
    // Numeric order puts python3.9 before python3.12, which text order would reverse.
    std::sort(programs.begin(), programs.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [minor, entry] : programs) {
      const QString file = entry.canonicalFilePath();
      // A broken link resolves to "" and is skipped.
      if (file.isEmpty() || seen.contains(file)) continue;
      seen.insert(file);
      found.push_back({QString("Python 3.%1 (%2)").arg(minor).arg(entry.filePath()), entry.filePath(), false});
    }
  }
  return found;
}

std::function<QStringList()> StartProgramsForOutput(const QList<QStringList>& commands) {
  // Shared so the processes outlive this call and stay alive until the last copy of the returned
  // closure is gone.
  auto processes = std::make_shared<std::vector<std::unique_ptr<QProcess>>>();
  for (const QStringList& command : commands) {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(command.value(0), command.mid(1), QIODevice::ReadOnly);
    processes->push_back(std::move(process));
  }
  return [processes] {
    QStringList outputs;
    for (const auto& process : *processes) {
      // A process that never started is not waited on and gives "".
      if (process->waitForStarted()) process->waitForFinished();
      outputs << QString::fromLocal8Bit(process->readAllStandardOutput());
    }
    return outputs;
  };
}

void CheckEmbeddedPython(ResultLog& log, const ProgramRunner& run, PythonEngine* engine) {
  const std::function<QStringList()> wait = run({{PythonEngine::Executable(), "--version"}});
  const QString numpy = engine ? engine->ModuleVersion("numpy") : QString();
  const QString sklearn = engine ? engine->ModuleVersion("sklearn") : QString();
  const QString version = wait().value(0);
  log.Append(version);
  bool supported = false;
  // For example "Python 3.10.4" passes at minor 10.
  for (int minor = 7; minor <= 14; ++minor)
    supported = supported || version.startsWith(QString("Python 3.%1").arg(minor));
  if (!supported) {
    log.Append("Python 3.x.x not exist");
    log.Append(" MTF feature may not working properly");
  }
  log.Append("numpy version:" + numpy);
  log.Append("sklearn version: " + sklearn);
}
