// The e-SFR on a 200 x 200 and on a 400 x 800 crop of a blurred slanted
// edge (noise of 2 levels); targets under 2 ms and under 8 ms a run.
#include <benchmark/benchmark.h>

#include <random>

#include "sharpness/esfr.h"
#include "sharpness/slanted_edge.h"

namespace {

PixelBuffer NoisyEdge(int width, int height) {
  SlantedEdgeShape shape;
  shape.width = width;
  shape.height = height;
  shape.tiltDegrees = 5;
  shape.sigma = 1.5;
  shape.dark = 50;
  shape.bright = 200;
  std::mt19937 random(1);
  std::normal_distribution<double> noise(0, 2);
  PixelBuffer buffer = NewPixelBuffer(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto grey = static_cast<uint8_t>(
          std::clamp<int64_t>(Round(SlantedEdgeLevel(shape, x, y) + noise(random)), 0, 255));
      Row(buffer, y)[x] = RGBTriple{grey, grey, grey};
    }
  return buffer;
}

void BM_Esfr(benchmark::State& state) {
  const PixelBuffer crop = NoisyEdge(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    const EsfrResult result = MeasureEsfr(crop);
    if (!result.Ok()) state.SkipWithError("the measurement failed");
    benchmark::DoNotOptimize(result.mtf50);
  }
}

}  // namespace

// Arguments: width, height of the crop.
BENCHMARK(BM_Esfr)->Args({200, 200})->Args({400, 800})->Unit(benchmark::kMillisecond);
