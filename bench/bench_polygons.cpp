// Polygon grouping: tracing a full-HD speckle mask with about 200,000
// boundary pixels (target under 200 ms), the dilation of a 12 MP picture at
// half-sizes 12 and 255 (its cost must not grow with the half-size) and a
// whole grouping of a full-HD frame for the record.
#include <benchmark/benchmark.h>

#include <QColor>
#include <random>

#include "regions/polygon_grouping.h"
#include "regions/polygons.h"

namespace {

constexpr ColorRange kBright{150, 255, 150, 255, 150, 255};

// White pixels scattered at |density|: nearly every one is a boundary pixel.
PixelBuffer Speckles(int w, int h, double density) {
  PixelBuffer frame = NewPixelBuffer(w, h);
  frame.fill(Qt::black);
  std::mt19937 random(3);
  std::bernoulli_distribution on(density);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (on(random)) Row(frame, y)[x] = RGBTriple{255, 255, 255};
  return frame;
}

// Black with |count| bright blobs of 3..10 pixels a side.
PixelBuffer Blobs(int w, int h, int count) {
  PixelBuffer frame = NewPixelBuffer(w, h);
  frame.fill(Qt::black);
  std::mt19937 random(5);
  for (int b = 0; b < count; ++b) {
    const int bw = 3 + static_cast<int>(random() % 8), bh = 3 + static_cast<int>(random() % 8);
    const int x0 = static_cast<int>(random() % (w - bw)), y0 = static_cast<int>(random() % (h - bh));
    for (int y = y0; y < y0 + bh; ++y)
      for (int x = x0; x < x0 + bw; ++x) Row(frame, y)[x] = RGBTriple{230, 240, 250};
  }
  return frame;
}

void BM_TraceMaskOutlines(benchmark::State& state) {
  const PixelBuffer mask = Speckles(1920, 1080, 0.0975);
  TArrayOfArrayOfTPoint chains;
  for (auto _ : state) TraceMaskOutlines(mask, chains);
  state.counters["boundary"] = static_cast<double>(MaskBoundaryPixels(mask).size());
  state.counters["chains"] = static_cast<double>(chains.size());
}
BENCHMARK(BM_TraceMaskOutlines)->Unit(benchmark::kMillisecond);

void BM_DilateInRangePixels12MP(benchmark::State& state) {
  const PixelBuffer frame = Blobs(4000, 3000, 4000);
  const int d = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(DilateInRangePixels(frame, kBright, d));
}
BENCHMARK(BM_DilateInRangePixels12MP)->Arg(12)->Arg(255)->Unit(benchmark::kMillisecond);

void BM_GroupPolygonsFullHd(benchmark::State& state) {
  const PixelBuffer frame = Blobs(1920, 1080, 2000);
  PolygonSettings s;
  size_t groups = 0;
  for (auto _ : state) groups = GroupPolygons(frame, s).table.size();
  state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_GroupPolygonsFullHd)->Unit(benchmark::kMillisecond);

}  // namespace
