// The MTF through the embedded interpreter. Targets: the first run of a
// process, interpreter start and imports included, under 2 s; every later
// run on a 100 x 100 crop under 300 ms end to end (the window path: the
// interpreter window's memos and the chart window). Building a script
// grows linearly with its samples.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>

#include "base/tick_counter.h"
#include "panes/image_pane.h"
#include "app/sharpness/chart_window.h"
#include "sharpness/mtf.h"
#include "app/sharpness/mtf_python_form.h"
#include "sharpness/python_engine.h"
#include "sharpness/slanted_edge.h"

namespace {

PixelBuffer Edge(int size) {
  SlantedEdgeShape shape;
  shape.width = size;
  shape.height = size;
  shape.tiltDegrees = 5;
  shape.sigma = 1.2;
  return SlantedEdge(shape);
}

bool MeasureOnce(const PixelBuffer& source) {
  PixelBuffer crop = source;
  EngineScriptHost host(PythonEngine::Get());
  return MTF_edge_python(1000, crop, host).Ok();
}

// Registered first so that it runs first: the interpreter starts and the
// scripts import numpy, scikit-learn and scipy.
void BM_MtfFirstRunOfTheProcess(benchmark::State& state) {
  const PixelBuffer source = Edge(100);
  for (auto _ : state)
    if (!MeasureOnce(source)) state.SkipWithError("the measurement failed");
}

void BM_MtfEdgePython(benchmark::State& state) {
  const PixelBuffer source = Edge(static_cast<int>(state.range(0)));
  MeasureOnce(source);
  for (auto _ : state)
    if (!MeasureOnce(source)) state.SkipWithError("the measurement failed");
}

// As the command runs in the window: activation of the interpreter window
// (scripts shown in its source memo) and the curve into the chart window.
void BM_MtfCommandInTheWindows(benchmark::State& state) {
  ImagePane mainPane;
  mainPane.SetBuffer(NewPixelBuffer(1000, 1000));
  ImagePane cropPane;
  TMTF_Python_Form form(&mainPane, &cropPane);
  TForm_chart chart;
  StringListLog log;
  const PixelBuffer source = Edge(100);
  for (auto _ : state) {
    cropPane.SetBuffer(source);
    const double start = TickMs();
    form.FormActivate();
    ReportMtf(form.Result, (TickMs() - start) / 1000, chart, log);
    if (!form.Result.Ok()) state.SkipWithError("the measurement failed");
  }
}

void BM_BuildEsfFitScript(benchmark::State& state) {
  std::vector<float_XY0> esf;
  for (int64_t i = 0; i < state.range(0); ++i) {
    const double x = -20 + 40.0 * static_cast<double>(i) / static_cast<double>(state.range(0));
    esf.push_back(float_XY0{x, 120 + 80 * std::tanh(x)});
  }
  for (auto _ : state) benchmark::DoNotOptimize(BuildEsfFitScript(esf));
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_MtfFirstRunOfTheProcess)->Iterations(1)->Unit(benchmark::kMillisecond);
// Crop sizes: 100 x 100 (the target) and 200 x 200.
BENCHMARK(BM_MtfEdgePython)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MtfCommandInTheWindows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildEsfFitScript)->RangeMultiplier(4)->Range(4000, 256000)->Complexity()->Unit(benchmark::kMillisecond);
