// snipview-cli batch over many items: the speed, and the memory of the
// largest process of the run (the batch or one of its workers), which must
// stay under 200 MB for 10,000 items and not grow with the number of items.
// Records are streamed to the output file as they come.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <vector>

#include "imaging/image_file.h"
#include "sharpness/slanted_edge.h"

extern char** environ;

namespace {

struct CliRun {
  double seconds = 0;
  double largestProcessMB = 0;
  int status = -1;
};

// Runs snipview-cli and measures the largest resident size of it and of the
// workers it waited for.
CliRun RunCli(const QStringList& arguments) {
  std::vector<QByteArray> bytes{QByteArray(SNIPVIEW_CLI_PATH)};
  for (const QString& argument : arguments) bytes.push_back(argument.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);
  QElapsedTimer clock;
  clock.start();
  pid_t pid = 0;
  CliRun run;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return run;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.seconds = clock.nsecsElapsed() / 1e9;
  run.largestProcessMB = usage.ru_maxrss / 1024.0;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Ten captures of a slanted edge and a plan of |items| items over them:
// regions on the edge, each measured by sfr and snr.
QString WritePlan(const QTemporaryDir& folder, int items) {
  for (int i = 0; i < 10; ++i)
    WritePixelBuffer(folder.filePath(QString("shot%1.png").arg(i)),
                     PictureWithEdge(300, 200, QPoint(150, 60), 7, 1.0 + 0.1 * i), 95);
  QByteArray regions;
  for (int r = 0; r < items / 20; ++r)
    regions += QString("%1{\"name\": \"r%2\", \"crop\": [150, 60, 100, 100]}").arg(r ? "," : "").arg(r).toUtf8();
  QFile plan(folder.filePath("plan.json"));
  plan.open(QIODevice::WriteOnly);
  plan.write(R"({"images": ["shot*.png"], "regions": [)" + regions + R"(], "measurements": ["sfr", "snr"]})");
  return plan.fileName();
}

// Arguments: items, workers, curves kept (1) or dropped (0).
void BM_Batch(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  QTemporaryDir folder;
  const QString plan = WritePlan(folder, items);
  const QString out = folder.filePath("records.jsonl");
  QStringList arguments{"batch", plan, "--jobs", QString::number(state.range(1)), "--out", out,
                        "--summary", folder.filePath("summary.txt")};
  if (state.range(2) == 0) arguments << "--no-curves";
  CliRun run;
  for (auto _ : state) {
    run = RunCli(arguments);
    state.SetIterationTime(run.seconds);
  }
  if (run.status != 0) state.SkipWithError("the batch failed");
  state.counters["items_per_s"] = items / run.seconds;
  state.counters["largest_process_MB"] = run.largestProcessMB;
  state.counters["output_MB"] = QFileInfo(out).size() / 1e6;
}
BENCHMARK(BM_Batch)
    ->ArgNames({"items", "jobs", "curves"})
    ->Args({1000, 1, 0})
    ->Args({10000, 1, 0})
    ->Args({10000, 2, 0})
    ->Args({10000, 2, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
