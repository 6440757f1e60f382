// Buffer operations on an 8K frame (7680 x 4320), each to be read as a ratio
// to the plain memcpy of the same buffer measured in the same run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstring>
#include <vector>

#include "imaging/buffer_ops.h"
#include "panes/pane_ops.h"
#include "bench_frame.h"

namespace {


// The frame is built once, outside the timed loop, and each iteration changes that same buffer, so
// every pass after the first works on the output of the pass before. DoNotOptimize on its bits
// keeps the writes from being dropped as unused.
template <void (*Operation)(PixelBuffer&)>
void BM_InPlace(benchmark::State& state) {
  PixelBuffer frame = MakeFrame();
  for (auto _ : state) {
    Operation(frame);
    benchmark::DoNotOptimize(frame.constBits());
  }
}

// Fits GrayScaleBuffer to the void(PixelBuffer&) signature that BM_InPlace takes; the three values
// it fills are thrown away.
void GrayScale(PixelBuffer& buffer) {
  int max = 0, min = 0, ms = 0;
  GrayScaleBuffer(buffer, max, min, ms);
}

// The crop starts at (0, 0) and is kWidth x kHeight, so every pixel of the 8K frame goes into the
// target pane on each iteration. The source buffer is set once, before timing.
void BM_CropToPaneWholeImage(benchmark::State& state) {
  ImagePane source;
  ImagePane target;
  source.SetBuffer(MakeFrame());
  for (auto _ : state) {
    CropToPane(source, target, 0, 0, kWidth, kHeight);
    benchmark::DoNotOptimize(target.Buffer().constBits());
  }
}

}  // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
// Name replaces the template instantiation in the report with the operation's own name.
BENCHMARK(BM_InPlace<GrayScale>)->Name("GrayScaleBuffer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InPlace<RotateBufferRight90>)->Name("RotateBufferRight90")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InPlace<RotateBufferLeft90>)->Name("RotateBufferLeft90")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InPlace<FlipBufferRows>)->Name("FlipBufferRows")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InPlace<MirrorBufferColumns>)->Name("MirrorBufferColumns")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InPlace<RotateBuffer180>)->Name("RotateBuffer180")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CropToPaneWholeImage)->Name("CropToPane")->Unit(benchmark::kMillisecond);
