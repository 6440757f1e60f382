// The statistics over 100 dropped result files: reading, checking, the
// colour spread of 4950 pairs a patch and the ten SNR statistics, with the
// analysis file written (target: under one second).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "colourchart/result_statistics.h"

namespace {

QStringList WriteResultFiles(const QTemporaryDir& dir, int count) {
  QStringList paths;
  for (int i = 0; i < count; ++i) {
    QByteArray text = "[Color Info]\r\n";
    for (int n = 1; n <= 24; ++n)
      text += QStringLiteral("CIE_Lab_%1=%2 ,%3 ,%4\r\n").arg(n).arg(40 + 0.1 * i).arg(n - 12).arg(i % 7).toUtf8();
    for (int n = 1; n <= 24; ++n)
      text += QStringLiteral("SNR_R-G-B-L_%1=%2,%3,%4,%5\r\n").arg(n).arg(30 + i % 5).arg(31).arg(32 + 0.5 * i).arg(33).toUtf8();
    const QString path = QDir(dir.path()).filePath(QStringLiteral("cam%1.bmp.inf").arg(i));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    paths << path;
  }
  return paths;
}

void BM_HundredResultFiles(benchmark::State& state) {
  QTemporaryDir dir;
  const QStringList files = WriteResultFiles(dir, 100);
  const QString analysis = QDir(dir.path()).filePath("x-rite_files_analysis.inf");
  for (auto _ : state) {
    StringListLog log;
    KeyReadError error;
    if (!RunResultFileStatistics(files, analysis, log, error)) state.SkipWithError("the run failed");
    benchmark::DoNotOptimize(log.Lines().size());
  }
}
BENCHMARK(BM_HundredResultFiles)->Unit(benchmark::kMillisecond);

}  // namespace
