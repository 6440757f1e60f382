// The flat-field tests of an 8K field (7680 x 4320) with lens falloff, a
// colour drift, noise, stuck pixels and a few blemishes, to be read as a
// ratio to the plain memcpy of the same buffer measured in the same run
// (target: under 10x).
#include <benchmark/benchmark.h>

#include "bench_frame.h"
#include "uniformity/flat_field.h"
#include "uniformity/flat_field_render.h"

namespace {

FieldRecipe EightKField() {
  FieldRecipe f;
  f.width = kWidth;
  f.height = kHeight;
  f.centre = QPointF(4000, 2100);
  f.cornerFalloff = 0.4;
  f.redDrift = 0.05;
  f.blueDrift = -0.04;
  f.noise = 2;
  f.spots = {{1200, 900, 8, 0.04}, {5200, 3100, 30, 0.05}, {6900, 400, 55, 0.03}};
  f.stuck = {{0, 0, {255, 255, 255}}, {7679, 2000, {0, 0, 0}}, {3000, 1500, {255, 255, 255}}};
  return f;
}

void BM_FlatField(benchmark::State& state) {
  const PixelBuffer field = RenderField(EightKField());
  for (auto _ : state) {
    const FlatFieldResult result = MeasureFlatField(field);
    benchmark::DoNotOptimize(result.blemishes.data());
  }
}

}  // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatField)->Unit(benchmark::kMillisecond);
