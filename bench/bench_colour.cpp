// Patch statistics on a full-HD frame (target: PatchSnrStdDev under 5 ms)
// and colour differences per second (target: DeltaE00 over 5 million pairs
// a second).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <random>
#include <vector>

#include "colour/conversions.h"
#include "colour/differences.h"
#include "colour/patch_stats.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Seeded with 1, so every run gets the same frame; each pixel takes three independent draws from 0
// to 255, in the order the braces list them.
PixelBuffer NoisyFrame() {
  PixelBuffer frame = NewPixelBuffer(kWidth, kHeight);
  std::mt19937 random(1);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int y = 0; y < kHeight; ++y) {
    RGBTriple* row = Row(frame, y);
    for (int x = 0; x < kWidth; ++x)
      row[x] = RGBTriple{static_cast<uint8_t>(byte(random)), static_cast<uint8_t>(byte(random)),
                         static_cast<uint8_t>(byte(random))};
  }
  return frame;
}

// A uniform frame counts every pixel into the same value.
PixelBuffer UniformFrame() {
  PixelBuffer frame = NewPixelBuffer(kWidth, kHeight);
  frame.fill(QColor(120, 130, 140));
  return frame;
}

// Statistic and Frame are fixed at compile time, and the frame is built before the loop, so only
// the statistic is timed. Its bool result is not checked.
template <bool (*Statistic)(const PixelBuffer&, TRGBGray_double&, TRGBGray_double&), PixelBuffer (*Frame)()>
void BM_Patch(benchmark::State& state) {
  const PixelBuffer frame = Frame();
  TRGBGray_double snr, average;
  for (auto _ : state) {
    Statistic(frame, snr, average);
    benchmark::DoNotOptimize(snr);
    benchmark::DoNotOptimize(average);
  }
  // Counts pixels, so the report's rate is pixels a second: each iteration adds 1920 x 1080 =
  // 2,073,600.
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// L is drawn from 0 to 100, and a and b from -120 to 120. Seed 2 makes the list the same on every
// run.
std::vector<TCIE_Lab> RandomColours(size_t count) {
  std::mt19937 random(2);
  std::uniform_real_distribution<float> lightness(0, 100);
  std::uniform_real_distribution<float> chroma(-120, 120);
  std::vector<TCIE_Lab> colours(count);
  for (TCIE_Lab& c : colours) c = {lightness(random), chroma(random), chroma(random)};
  return colours;
}

template <float (*Difference)(const TCIE_Lab&, const TCIE_Lab&)>
void BM_Difference(benchmark::State& state) {
  // 4097 colours give 4096 neighbouring pairs, (0,1) through (4095,4096).
  const std::vector<TCIE_Lab> colours = RandomColours(4097);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Difference(colours[i], colours[i + 1]));
    // When i reaches 4096 (size - 1) it goes back to 0, so colours[i + 1] never reads past index
    // 4096.
    if (++i == colours.size() - 1) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_RgbToLab(benchmark::State& state) {
  uint32_t c = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(RgbToLab({double(c & 255), double((c >> 8) & 255), double((c >> 16) & 255), 0}));
    // Adds 5 to the low byte, 3 to the middle byte and 1 to the high byte, with carries. After one
    // step the channels are 5, 3, 1. After 52 steps c = 0x349D04, because the low byte's 260 has
    // carried into the middle byte, and the channels are 4, 157, 52.
    c += 0x010305;
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_Patch<PatchSnrStdDev, NoisyFrame>)->Name("PatchSnrStdDev/noisy1920x1080")->Unit(benchmark::kMillisecond);
// The uniform frame runs the same statistic beside the noisy one.
BENCHMARK(BM_Patch<PatchSnrStdDev, UniformFrame>)->Name("PatchSnrStdDev/uniform1920x1080")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Patch<PatchSnrAbsDev, NoisyFrame>)->Name("PatchSnrAbsDev/noisy1920x1080")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Difference<DeltaE00>)->Name("DeltaE00");
BENCHMARK(BM_Difference<DeltaC00>)->Name("DeltaC00");
BENCHMARK(BM_Difference<DeltaE94>)->Name("DeltaE94");
BENCHMARK(BM_RgbToLab)->Name("RgbToLab");
