// The statistics over 100 dropped result files: reading, checking, the
// colour spread of 4950 pairs a patch and the ten SNR statistics, with the
// analysis file written (target: under one second); then over 500 and
// 3,000 files.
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
      text += QStringLiteral("CIE_Lab_%1=%2 ,%3 ,%4\r\n").arg(n).arg(40 + 0.1 * (i % 500)).arg(n - 12).arg(i % 7).toUtf8();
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
    if (!RunResultFileStatistics(files, {analysis, analysis}, log, error)) state.SkipWithError("the run failed");
    benchmark::DoNotOptimize(log.Lines().size());
  }
}
BENCHMARK(BM_HundredResultFiles)->Unit(benchmark::kMillisecond);

// The same statistics over 500 and 3,000 files, whole and split: reading
// and checking the files with the ten SNR statistics grows linearly; the
// colour spread compares every pair of files (n (n - 1) / 2 pairs a patch,
// 4.5 million at 3,000 files) and grows with the square.
void BM_ManyResultFiles(benchmark::State& state) {
  QTemporaryDir dir;
  const QStringList files = WriteResultFiles(dir, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    StringListLog log;
    KeyReadError error;
    if (!RunResultFileStatistics(files, {}, log, error)) state.SkipWithError("the run failed");
    benchmark::DoNotOptimize(log.Lines().size());
  }
}
BENCHMARK(BM_ManyResultFiles)->Arg(500)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ManyResultFilesColourSpreadOnly(benchmark::State& state) {
  QTemporaryDir dir;
  const ResultFiles files = ReadResultFiles(WriteResultFiles(dir, static_cast<int>(state.range(0))));
  for (auto _ : state) {
    StringListLog log;
    std::vector<IniEntry> entries;
    KeyReadError error;
    if (!AnalyzeDeltaColorFiles(files, log, entries, error)) state.SkipWithError("the spread failed");
    benchmark::DoNotOptimize(entries.size());
  }
}
BENCHMARK(BM_ManyResultFilesColourSpreadOnly)->Arg(500)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
