// Mask passes and blemish scans on an 8K frame (7680 x 4320), each to be read
// as a ratio to the plain memcpy of the same buffer in the same run (targets:
// one 3x3 pass, the symmetry scan and the band-pass view each at most 4x
// memcpy), and the 3x3 pass beside OpenCV's filter2D (one thread) when
// OpenCV is installed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "regions/blemish.h"
#include "regions/mask_filters.h"
#include "bench_frame.h"

#ifdef SNIPVIEW_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

const Mask3x3 kSmooth820{{{0.05f, 0.1f, 0.05f}, {0.1f, 0.4f, 0.1f}, {0.05f, 0.1f, 0.05f}}};

void BM_MaskConvolutionOnePass(benchmark::State& state) {
  const PixelBuffer frame = MakeFrame();
  PixelBuffer target = NewPixelBuffer(kWidth, kHeight);
  target.fill(0);
  NullLog log;
  const MaskList masks{kSmooth820};
  for (auto _ : state) {
    MaskConvolution(frame, target, masks, log);
    benchmark::DoNotOptimize(target.constBits());
  }
}

// The scan turns its main image grey; a grey frame is the same work each time.
// Its crop and mask buffers exist before the loop, as the panes hold them,
// so that the figure leaves out the first touch of their memory (as the
// memcpy reference does).
void BM_SymmetryBlemishScan(benchmark::State& state) {
  PixelBuffer main = MakeFrame(), crop = NewPixelBuffer(kWidth, kHeight), mask = NewPixelBuffer(kWidth, kHeight);
  crop.fill(0);
  mask.fill(0);
  NullLog log;
  for (auto _ : state) {
    SymmetryBlemishScan(main, crop, mask, log, 40, 60);
    benchmark::DoNotOptimize(mask.constBits());
  }
}

void BM_BandPassView(benchmark::State& state) {
  const PixelBuffer frame = MakeFrame();
  PixelBuffer mask = NewPixelBuffer(kWidth, kHeight);
  mask.fill(0);
  NullLog log;
  for (auto _ : state) {
    benchmark::DoNotOptimize(BandPassView(frame, frame, mask, &log, 40, 60));
  }
}

#ifdef SNIPVIEW_BENCH_OPENCV
void BM_OpenCvFilter2D(benchmark::State& state) {
  cv::setNumThreads(1);
  PixelBuffer frame = MakeFrame();
  const cv::Mat source(kHeight, kWidth, CV_8UC3, frame.bits(), static_cast<size_t>(frame.bytesPerLine()));
  cv::Mat target(source.size(), source.type(), cv::Scalar::all(0));
  cv::Mat kernel(3, 3, CV_32F);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) kernel.at<float>(r, c) = kSmooth820[r][c];
  for (auto _ : state) {
    cv::filter2D(source, target, -1, kernel);
    benchmark::DoNotOptimize(target.data);
  }
}
BENCHMARK(BM_OpenCvFilter2D)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskConvolutionOnePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SymmetryBlemishScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandPassView)->Unit(benchmark::kMillisecond);

}  // namespace
