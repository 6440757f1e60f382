// A chart measurement against a large settings file: the shipped chart
// sections followed by filler sections up to 4 MB and 60 MB, as a settings
// file grows that other tools also keep their keys in. The command reads
// some 200 keys; the file is read once per run, so the time grows with the
// file's size, not with the size times the keys (target: linear, the 60 MB
// file about 15 times the 4 MB one). Peak memory is reported as "peak_MB".
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/ini_file.h"
#include "cli/cli.h"
#include "colourchart/chart_reference.h"
#include "colourchart/default_settings.h"
#include "imaging/image_file.h"

namespace {

// The shipped chart sections, then filler sections of 100 keys each until
// the file holds |bytes|.
QString WriteSettings(const QTemporaryDir& dir, qint64 bytes) {
  QByteArray text = DefaultChartSettings();
  for (int section = 0; text.size() < bytes; ++section) {
    text += QStringLiteral("\r\n[other tool %1]\r\n").arg(section).toUtf8();
    for (int key = 0; key < 100; ++key)
      text += QStringLiteral("setting_%1=%2,%3,%4\r\n").arg(key).arg(section * 0.5).arg(key).arg(-key).toUtf8();
  }
  const QString path = QDir(dir.path()).filePath("snipview.ini");
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(text);
  return path;
}

// The reference chart painted over the whole picture.
QString WriteChart(const QTemporaryDir& dir, const QString& settings) {
  const IniReadScope settingsReadOnce;
  PixelBuffer chart = NewPixelBuffer(1200, 800);
  StringListLog log;
  DrawRefChart(chart, settings, kColorChecker0, log);
  const QString path = QDir(dir.path()).filePath("chart.png");
  WritePixelBuffer(path, chart, 95);
  return path;
}

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

void BM_ColorCheckerWithLargeSettings(benchmark::State& state) {
  QTemporaryDir dir;
  const QString settings = WriteSettings(dir, state.range(0) << 20);
  const QString chart = WriteChart(dir, settings);
  for (auto _ : state) {
    const CliResult result = RunCommandLine({"--settings", settings, "colorchecker", "--no-save", chart});
    if (!result.ok) state.SkipWithError("the measurement failed");
  }
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_ColorCheckerWithLargeSettings)->Arg(4)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
