// The polygon cut-out of an 8K frame (7680 x 4320) by a 1,000-vertex
// polygon, to be read as a ratio to the plain memcpy of the same buffer
// measured in the same run (target: at most 4x).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/polygon_crop.h"
#include "bench_frame.h"

namespace {

constexpr int kVertices = 1000;


// 1,000 vertices around the frame centre; with |spiky| every other vertex
// lies at 60 % of the radius, a star whose middle rows cross every spike.
QVector<QPoint> Polygon(bool spiky) {
  QVector<QPoint> points;
  for (int i = 0; i < kVertices; ++i) {
    const double angle = 2 * M_PI * i / kVertices;
    const double r = (spiky && i % 2) ? 0.6 : 1.0;
    points.append(QPoint(static_cast<int>(kWidth / 2 + r * 0.49 * kWidth * std::cos(angle)),
                         static_cast<int>(kHeight / 2 + r * 0.49 * kHeight * std::sin(angle))));
  }
  return points;
}

// Arguments: trim (0/1), spiky (0/1).
void BM_CropPolygon(benchmark::State& state) {
  const PixelBuffer frame = MakeFrame();
  const QVector<QPoint> points = Polygon(state.range(1) != 0);
  for (auto _ : state) {
    const PolygonCut cut = CropPolygon(frame, points, state.range(0) != 0);
    benchmark::DoNotOptimize(cut.picture.constBits());
  }
}

}  // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CropPolygon)
    ->ArgNames({"trim", "spiky"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);
