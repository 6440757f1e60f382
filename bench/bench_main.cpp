// The main of every benchmark program: a QApplication on the offscreen
// platform (panes and painting need one) and the program's memory tuning.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "base/memory_tuning.h"

int main(int argc, char** argv) {
  KeepLargeBuffersForReuse();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
