// Whole-image operations on an 8K frame (7680 x 4320), each to be read as a
// ratio to the plain memcpy of the same buffer measured in the same run, and,
// when OpenCV is present, to its nearest OpenCV counterpart (one thread).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "imaging/buffer_ops.h"
#include "imaging/image_ops.h"
#include "bench_frame.h"

#ifdef SNIPVIEW_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {


// An operation from a source frame (and a second one) into a target of the
// same size, allocated once.
template <typename Operation>
void RunIntoTarget(benchmark::State& state, Operation operation) {
  // Seeds 1 and 3 change how every channel depends on x and y, so the two inputs of the two-source
  // operations differ.
  const PixelBuffer a = MakeFrame(1);
  const PixelBuffer b = MakeFrame(3);
  // Filled before timing, so the first touch of the target's memory stays out of the figure.
  PixelBuffer target = NewPixelBuffer(kWidth, kHeight);
  target.fill(0);
  // Takes the operations' log lines and keeps none, so logging neither stores anything nor grows
  // memory.
  NullLog log;
  for (auto _ : state) {
    operation(a, b, target, log);
    benchmark::DoNotOptimize(target.constBits());
  }
}

void BM_Gamma(benchmark::State& state) {
  RunIntoTarget(state, [](const PixelBuffer& a, const PixelBuffer&, PixelBuffer& t, ResultLog& log) {
    GammaImage(a, t, 0.8f, log);
  });
}

void BM_Threshold(benchmark::State& state) {
  // ThresholdImage takes no log, so the lambda ignores the one it is given.
  RunIntoTarget(state, [](const PixelBuffer& a, const PixelBuffer&, PixelBuffer& t, ResultLog&) { ThresholdImage(a, t, 100); });
}

// The character picks the combination: '*', '-' and '+' are registered below. Here the target goes
// between the two sources in the call.
void BM_Combine(benchmark::State& state, char op) {
  RunIntoTarget(state, [op](const PixelBuffer& a, const PixelBuffer& b, PixelBuffer& t, ResultLog& log) {
    CombineImages(a, t, b, op, log);
  });
}

void BM_Difference(benchmark::State& state) {
  RunIntoTarget(state, [](const PixelBuffer& a, const PixelBuffer& b, PixelBuffer& t, ResultLog& log) {
    DifferenceImage(a, b, t, 255, 0, log);
  });
}

// An operation that changes the frame in place.
template <typename Operation>
void RunInPlace(benchmark::State& state, Operation operation) {
  // There is one frame for the whole loop, so each iteration starts from what the previous one
  // left behind. For example, RollImage turns by 45 again on every pass.
  PixelBuffer frame = MakeFrame(1);
  NullLog log;
  for (auto _ : state) {
    operation(frame, log);
    benchmark::DoNotOptimize(frame.constBits());
  }
}

void BM_Invert(benchmark::State& state) {
  RunInPlace(state, [](PixelBuffer& frame, ResultLog&) { InvertImage(frame); });
}

void BM_Roll(benchmark::State& state) {
  RunInPlace(state, [](PixelBuffer& frame, ResultLog& log) { RollImage(frame, 45, log); });
}

void BM_GrayScale(benchmark::State& state) {
  RunInPlace(state, [](PixelBuffer& frame, ResultLog&) {
    // These only receive GrayScaleBuffer's outputs, which are not read.
    int max, min, ms;
    GrayScaleBuffer(frame, max, min, ms);
  });
}

void BM_FlipRows(benchmark::State& state) {
  RunInPlace(state, [](PixelBuffer& frame, ResultLog&) { FlipBufferRows(frame); });
}

void BM_Mirror(benchmark::State& state) {
  RunInPlace(state, [](PixelBuffer& frame, ResultLog&) { MirrorBufferColumns(frame); });
}

#ifdef SNIPVIEW_BENCH_OPENCV

// Wraps the frame's bytes with its own row stride (bytesPerLine), then clone copies them into
// memory that OpenCV owns. Without the copy, the Mat would point into the temporary MakeFrame
// result, which is destroyed at the end of the statement that calls this.
cv::Mat MatOf(const PixelBuffer& frame) {
  return cv::Mat(frame.height(), frame.width(), CV_8UC3, const_cast<uchar*>(frame.constBits()),
                 static_cast<size_t>(frame.bytesPerLine()))
      .clone();
}

template <typename Operation>
void RunOpenCv(benchmark::State& state, Operation operation) {
  // The thread count is a process-wide OpenCV setting, so it also holds for every OpenCV benchmark
  // registered after this one.
  cv::setNumThreads(1);
  const cv::Mat a = MatOf(MakeFrame(1));
  const cv::Mat b = MatOf(MakeFrame(3));
  // Allocated at full size and type before the loop, so the operations have no reason to
  // reallocate it while they are timed.
  cv::Mat target(a.size(), a.type(), cv::Scalar::all(0));
  for (auto _ : state) {
    operation(a, b, target);
    benchmark::DoNotOptimize(target.data);
  }
}

void BM_OpenCvLut(benchmark::State& state) {
  cv::Mat table(1, 256, CV_8U);
  // Uses the same gamma, 0.8, as GammaImage, so LUT applies the same 256-entry mapping to each
  // byte.
  const auto gamma = GammaTable(0.8f);
  std::memcpy(table.data, gamma.data(), 256);
  RunOpenCv(state, [&](const cv::Mat& a, const cv::Mat&, cv::Mat& t) { cv::LUT(a, table, t); });
}

void BM_OpenCvAbsDiff(benchmark::State& state) {
  RunOpenCv(state, [](const cv::Mat& a, const cv::Mat& b, cv::Mat& t) { cv::absdiff(a, b, t); });
}

void BM_OpenCvFlipRows(benchmark::State& state) {
  // Flip code 0 reverses the row order, as FlipBufferRows does, but writes into a separate target
  // rather than in place.
  RunOpenCv(state, [](const cv::Mat& a, const cv::Mat&, cv::Mat& t) { cv::flip(a, t, 0); });
}

void BM_OpenCvMirror(benchmark::State& state) {
  // Flip code 1 reverses each row's columns, as MirrorBufferColumns does.
  RunOpenCv(state, [](const cv::Mat& a, const cv::Mat&, cv::Mat& t) { cv::flip(a, t, 1); });
}

void BM_OpenCvGray(benchmark::State& state) {
  // The one-channel result is allocated once, outside the loop; the lambda ignores the
  // three-channel target.
  cv::Mat grey(kHeight, kWidth, CV_8U);
  RunOpenCv(state, [&](const cv::Mat& a, const cv::Mat&, cv::Mat&) { cv::cvtColor(a, grey, cv::COLOR_BGR2GRAY); });
}

#endif

}  // namespace

// Registered before the operations, so the memcpy reference they are read against comes from the
// same run.
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gamma)->Name("GammaImage")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Threshold)->Name("ThresholdImage")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Invert)->Name("InvertImage")->Unit(benchmark::kMillisecond);
// Name replaces the name that BENCHMARK_CAPTURE makes from its capture label.
BENCHMARK_CAPTURE(BM_Combine, multiply, '*')->Name("CombineImages*")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Combine, difference, '-')->Name("CombineImages-")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Combine, add, '+')->Name("CombineImages+")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Roll)->Name("RollImage")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Difference)->Name("DifferenceImage")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrayScale)->Name("GrayScaleBuffer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlipRows)->Name("FlipBufferRows")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mirror)->Name("MirrorBufferColumns")->Unit(benchmark::kMillisecond);
#ifdef SNIPVIEW_BENCH_OPENCV
BENCHMARK(BM_OpenCvLut)->Name("OpenCV LUT")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvAbsDiff)->Name("OpenCV absdiff")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvFlipRows)->Name("OpenCV flip rows")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvMirror)->Name("OpenCV mirror")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvGray)->Name("OpenCV BGR2GRAY")->Unit(benchmark::kMillisecond);
#endif
