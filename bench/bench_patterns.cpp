// The fish-eye centre search on a 1920 x 1080 frame, which the continuous
// grab runs on every frame at 50 frames a second (target: under 8 ms), and
// the grid and star charts drawn on an 8K frame (reported).
#include <benchmark/benchmark.h>

#include "bench_frame.h"
#include "geometry/fisheye_centre.h"
#include "geometry/fisheye_chart.h"
#include "geometry/test_patterns.h"

namespace {

// Arguments: the point-list variant (0/1), a portrait frame (0: 1920 x 1080,
// 1: 1080 x 1920, whose search boxes are 538 pixels wide instead of 302).
void BM_FindFishEyeCentre(benchmark::State& state) {
  const PixelBuffer chart = state.range(1) ? DotsChart({1080, 1920}, ThreeDots({540, 960}, 440, 500))
                                           : DotsChart({1920, 1080}, ThreeDots({960, 540}, 320, 240));
  const FishEyeParameters parameters = state.range(0) ? FishEyeVariantAParameters() : FishEyeSearchParameters();
  for (auto _ : state) {
    NullLog log;
    const FishEyeResult result = FindFishEyeCentre(chart, parameters, log);
    if (!result.ok) state.SkipWithError("no centre found");
    benchmark::DoNotOptimize(result.centre);
  }
}

// A frame without marks: the search stops at the first box.
void BM_FindFishEyeCentreNoMarks(benchmark::State& state) {
  const PixelBuffer chart = DotsChart({1920, 1080}, {});
  for (auto _ : state) {
    NullLog log;
    benchmark::DoNotOptimize(FindFishEyeCentre(chart, FishEyeSearchParameters(), log).ok);
  }
}

// Argument: columns (rows = columns * 9 / 16, at least 1).
void BM_DrawGrid(benchmark::State& state) {
  PixelBuffer frame = MakeFrame();
  const int columns = static_cast<int>(state.range(0));
  for (auto _ : state) {
    DrawGrid(frame, columns, std::max(1, columns * 9 / 16), 4, clRed, true);
    benchmark::ClobberMemory();
  }
}

void BM_DrawStarPattern(benchmark::State& state) {
  PixelBuffer frame = MakeFrame();
  for (auto _ : state) {
    DrawStarPattern(frame, kHeight / 2, QPoint(kWidth / 2, kHeight / 2), 30, clWhite, clBlack);
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindFishEyeCentre)
    ->ArgNames({"variantA", "portrait"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindFishEyeCentreNoMarks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawGrid)->ArgName("columns")->Arg(4)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawStarPattern)->Unit(benchmark::kMillisecond);
