#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/result_log.h"
#include "imaging/pixel_buffer.h"

// The 8K frame the whole-image benchmarks run on, the memcpy of it that
// their figures are read against, and a log that keeps nothing.
constexpr int kWidth = 7680;
constexpr int kHeight = 4320;

// A frame whose pixels vary with x, y and |seed|, so that no operation meets
// a uniform picture.
inline PixelBuffer MakeFrame(int seed = 1) {
  PixelBuffer buffer = NewPixelBuffer(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    RGBTriple* row = Row(buffer, y);
    for (int x = 0; x < kWidth; ++x)
      row[x] = RGBTriple{static_cast<uint8_t>(x * seed), static_cast<uint8_t>(y + seed),
                         static_cast<uint8_t>(x + y * seed)};
  }
  return buffer;
}

// The plain copy of the frame's bytes; each benchmark program registers it
// first (BENCHMARK(BM_Memcpy)) so that its ratios come from the same run.
inline void BM_Memcpy(benchmark::State& state) {
  const PixelBuffer frame = MakeFrame();
  std::vector<uchar> target(frame.sizeInBytes());
  for (auto _ : state) {
    std::memcpy(target.data(), frame.constBits(), frame.sizeInBytes());
    benchmark::ClobberMemory();
  }
}

// Takes the lines of the operations and keeps none.
class NullLog : public ResultLog {
 public:
  void Append(const QString&) override {}
  void SelectLast() override {}
  void Clear() override {}
};
