// The first MTF click after the program started: the interpreter and the
// scripts' modules were started in the background while the window showed,
// so the click costs the interpreter window, the first-use check and one
// measurement. Target: under 150 ms. One iteration: only the first click of
// a process is the first.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <thread>

#include "app/sharpness/chart_window.h"
#include "base/tick_counter.h"
#include "app/sharpness/mtf_commands.h"
#include "app/sharpness/mtf_python_form.h"
#include "panes/image_pane.h"
#include "sharpness/mtf.h"
#include "sharpness/python_check.h"
#include "sharpness/python_engine.h"
#include "sharpness/slanted_edge.h"

namespace {

void BM_FirstMtfClickAfterWarmUp(benchmark::State& state) {
  WarmUpMtfInterpreter();
  while (!PythonEngine::Ready()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  SlantedEdgeShape shape;
  shape.width = 100;
  shape.height = 100;
  shape.tiltDegrees = 5;
  shape.sigma = 1.2;
  ImagePane mainPane;
  mainPane.SetBuffer(NewPixelBuffer(1000, 1000));
  ImagePane cropPane;
  cropPane.SetBuffer(SlantedEdge(shape));
  TForm_chart chart;
  StringListLog log;
  for (auto _ : state) {
    const double t0 = TickMs();
    TMTF_Python_Form form(&mainPane, &cropPane);
    const double t1 = TickMs();
    CheckEmbeddedPython(log, StartProgramsForOutput, form.PythonEngine1);
    const double t2 = TickMs();
    form.FormActivate();
    const double t3 = TickMs();
    state.counters["form_ms"] = t1 - t0;
    state.counters["check_ms"] = t2 - t1;
    state.counters["measure_ms"] = t3 - t2;
    ReportMtf(form.Result, 0, chart, log);
    if (!form.Result.Ok()) state.SkipWithError("the measurement failed");
  }
}
BENCHMARK(BM_FirstMtfClickAfterWarmUp)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
