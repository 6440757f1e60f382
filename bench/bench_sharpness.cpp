// The slanted-edge SFR on a 200 x 200 crop of a blurred slanted edge; target
// under 20 ms a run (sink: the recorded series; the chart window's own
// drawing of the series is measured separately).
#include <benchmark/benchmark.h>

#include <QApplication>

#include "app/sharpness/chart_window.h"
#include "sharpness/sfr.h"
#include "sharpness/slanted_edge.h"

namespace {

PixelBuffer Crop(double tilt, BrightSide side) {
  SlantedEdgeShape shape;
  shape.width = 200;
  shape.height = 200;
  shape.tiltDegrees = tilt;
  shape.sigma = 1.5;
  shape.side = side;
  return SlantedEdge(shape);
}

template <typename Sink>
void RunSfr(benchmark::State& state, const PixelBuffer& source, Sink& chart) {
  for (auto _ : state) {
    PixelBuffer crop = source;
    StringListLog log;
    const SfrResult result = SFR_edge_rise(crop, chart, log, 1);
    if (!result.Ok()) state.SkipWithError("the measurement failed");
    benchmark::DoNotOptimize(result.rise);
  }
}

void BM_SfrEdgeRise(benchmark::State& state) {
  const PixelBuffer source = Crop(static_cast<double>(state.range(0)),
                                  state.range(1) ? BrightSide::Left : BrightSide::Right);
  ChartSeriesRecord chart;
  RunSfr(state, source, chart);
}

void BM_SfrEdgeRiseIntoChartWindow(benchmark::State& state) {
  const PixelBuffer source = Crop(5, BrightSide::Right);
  TForm_chart chart;
  RunSfr(state, source, chart);
}

}  // namespace

// Arguments: tilt in degrees, bright side on the left (1) or right (0).
BENCHMARK(BM_SfrEdgeRise)->Args({5, 0})->Args({5, 1})->Args({20, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SfrEdgeRiseIntoChartWindow)->Unit(benchmark::kMillisecond);
