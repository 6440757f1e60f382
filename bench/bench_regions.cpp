// Grouping on a full-HD frame with 2,000 bright blobs (target: the square
// merge under 100 ms; the centroid grouping, in-range pixels x groups, is
// measured for the record).
#include <benchmark/benchmark.h>

#include <QColor>
#include <random>

#include "regions/grouping.h"

namespace {

constexpr ColorRange kBright{150, 255, 150, 255, 150, 255};

// Black with 2,000 blobs of 3..10 pixels a side at random places.
PixelBuffer BlobFrame() {
  PixelBuffer frame = NewPixelBuffer(1920, 1080);
  frame.fill(Qt::black);
  std::mt19937 random(5);
  for (int b = 0; b < 2000; ++b) {
    const int w = 3 + static_cast<int>(random() % 8), h = 3 + static_cast<int>(random() % 8);
    const int x0 = static_cast<int>(random() % (1920 - w)), y0 = static_cast<int>(random() % (1080 - h));
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) Row(frame, y)[x] = RGBTriple{230, 240, 250};
  }
  return frame;
}

void BM_SquareMergeGrouping(benchmark::State& state) {
  const PixelBuffer frame = BlobFrame();
  const int d = static_cast<int>(state.range(0));
  size_t groups = 0;
  for (auto _ : state) groups = SquareMergeGrouping(frame, kBright, d, 4, 1, 1).size();
  state.counters["groups"] = static_cast<double>(groups);
}
// Half-size 12 (the default) joins neighbouring blobs; 2 keeps nearly all
// of them apart, so the merge meets about 2,000 boxes; with 1 every pixel
// starts a box (about 100,000) and the merge does all the joining.
BENCHMARK(BM_SquareMergeGrouping)->Arg(12)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SquareMergeScan(benchmark::State& state) {
  const PixelBuffer frame = BlobFrame();
  const int d = static_cast<int>(state.range(0));
  size_t groups = 0;
  for (auto _ : state) groups = SquareMergeScan(frame, kBright, d).size();
  state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_SquareMergeScan)->Arg(12)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_CentroidGrouping(benchmark::State& state) {
  const PixelBuffer frame = BlobFrame();
  const int divisor = static_cast<int>(state.range(0));
  size_t groups = 0;
  for (auto _ : state) groups = CentroidGrouping(frame, kBright, divisor).size();
  state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_CentroidGrouping)->Arg(12)->Arg(60)->Unit(benchmark::kMillisecond);

}  // namespace
