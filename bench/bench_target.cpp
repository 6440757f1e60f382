// Target location and chromatic aberration. Targets: "SFR_box_center" on a
// 2000 x 2000 crop under 1 s (the 1000 x 1000 crop is reported); the
// chromatic aberration of a 200 x 200 crop under 20 ms. Also the identify
// mark search and the peak-edge scan of a whole 8K image.
#include <benchmark/benchmark.h>

#include <random>

#include "bench_frame.h"
#include "sharpness/chromatic_aberration.h"
#include "sharpness/slanted_edge.h"
#include "sharpness/target_location.h"

namespace {

// A noisy grey chart: a checkerboard of slanted-edge squares (7-pixel
// cells) over the middle ninth, noise of 3 levels everywhere.
PixelBuffer Chart(int width, int height) {
  std::mt19937 random(1);
  std::normal_distribution<double> noise(0, 3);
  PixelBuffer picture = NewPixelBuffer(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool inside = x > width * 4 / 9 && x < width * 5 / 9 && y > height * 4 / 9 && y < height * 5 / 9;
      const double level = inside ? (((x + y / 8) / 7 + y / 7) % 2 ? 200 : 40) : 128;
      const auto v = static_cast<uint8_t>(std::clamp<int64_t>(Round(level + noise(random)), 0, 255));
      Row(picture, y)[x] = RGBTriple{v, v, v};
    }
  return picture;
}

void BM_SfrBoxCenter(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const PixelBuffer image = Chart(size, size);
  for (auto _ : state) {
    StringListLog log;
    const SfrBoxCenter box = FindSfrBoxCenter(image, 20, 0, 0, size, size, log);
    if (!box.ok) state.SkipWithError("the search failed");
    benchmark::DoNotOptimize(box.result);
  }
}
BENCHMARK(BM_SfrBoxCenter)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_SearchIdenMark(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const PixelBuffer image = Chart(3 * size, 3 * size);
  for (auto _ : state) {
    StringListLog log;
    const QuietWindow found = SearchIdenMark(image, QRect(size, size, size, size), log);
    benchmark::DoNotOptimize(found.corner);
  }
}
BENCHMARK(BM_SearchIdenMark)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ChromaticAberration(benchmark::State& state) {
  SlantedEdgeShape shape;
  shape.width = shape.height = static_cast<int>(state.range(0));
  shape.tiltDegrees = 5;
  const PixelBuffer edge = FringedEdge(shape, 0.6, 0, -0.4);
  for (auto _ : state) {
    PixelBuffer region = edge;
    StringListLog log;
    const ChromaticAberration ca = MeasureChromaticAberration(region, log);
    if (!ca.Ok()) state.SkipWithError("the measurement failed");
    benchmark::DoNotOptimize(ca.shiftR);
  }
}
BENCHMARK(BM_ChromaticAberration)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_PeakEdges8K(benchmark::State& state) {
  const PixelBuffer image = Chart(kWidth, kHeight);
  PixelBuffer mask = NewPixelBuffer(kWidth, kHeight);
  for (auto _ : state) {
    const PeakEdges peaks = FindPeakEdges(image, 20, 20, 20, &mask);
    benchmark::DoNotOptimize(peaks.count);
  }
}
BENCHMARK(BM_PeakEdges8K)->Unit(benchmark::kMillisecond);

// A crop covering the whole 8K image.
void BM_SfrBoxCenter8K(benchmark::State& state) {
  const PixelBuffer image = Chart(kWidth, kHeight);
  for (auto _ : state) {
    StringListLog log;
    const SfrBoxCenter box = FindSfrBoxCenter(image, 20, 0, 0, kWidth, kHeight, log);
    benchmark::DoNotOptimize(box.result);
  }
}
BENCHMARK(BM_SfrBoxCenter8K)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
