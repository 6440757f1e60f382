// Polygon grouping: tracing a full-HD speckle mask with about 200,000
// boundary pixels (target under 200 ms), the dilation of a 12 MP picture at
// half-sizes 12 and 255 (its cost must not grow with the half-size) and a
// whole grouping of a full-HD frame. Each is read as a ratio to the memcpy of
// its frame measured in the same run and, where OpenCV is installed, beside
// its nearest OpenCV chain on the same frame, range and half-size (one
// thread).
#include <benchmark/benchmark.h>

#include <QColor>
#include <cstring>
#include <random>
#include <vector>

#include "regions/polygon_grouping.h"
#include "regions/polygons.h"

#ifdef SNIPVIEW_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr ColorRange kBright{150, 255, 150, 255, 150, 255};
constexpr int kFullHdBlobs = 2000;
constexpr int k12MpBlobs = 4000;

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

PixelBuffer Blobs12Mp() { return Blobs(4000, 3000, k12MpBlobs); }
PixelBuffer BlobsFullHd() { return Blobs(1920, 1080, kFullHdBlobs); }

// The plain copy of a frame's bytes, the unit of the ratios.
void CopyBytes(benchmark::State& state, const PixelBuffer& frame) {
  std::vector<uchar> target(frame.sizeInBytes());
  for (auto _ : state) {
    std::memcpy(target.data(), frame.constBits(), frame.sizeInBytes());
    benchmark::ClobberMemory();
  }
}

void BM_Memcpy12MP(benchmark::State& state) { CopyBytes(state, Blobs12Mp()); }
BENCHMARK(BM_Memcpy12MP)->Unit(benchmark::kMillisecond);

void BM_MemcpyFullHd(benchmark::State& state) { CopyBytes(state, BlobsFullHd()); }
BENCHMARK(BM_MemcpyFullHd)->Unit(benchmark::kMillisecond);

void BM_TraceMaskOutlines(benchmark::State& state) {
  const PixelBuffer mask = Speckles(1920, 1080, 0.0975);
  TArrayOfArrayOfTPoint chains;
  for (auto _ : state) TraceMaskOutlines(mask, chains);
  state.counters["boundary"] = static_cast<double>(MaskBoundaryPixels(mask).size());
  state.counters["chains"] = static_cast<double>(chains.size());
}
BENCHMARK(BM_TraceMaskOutlines)->Unit(benchmark::kMillisecond);

void BM_DilateInRangePixels12MP(benchmark::State& state) {
  const PixelBuffer frame = Blobs12Mp();
  const int d = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(DilateInRangePixels(frame, kBright, d));
}
BENCHMARK(BM_DilateInRangePixels12MP)->Arg(12)->Arg(255)->Unit(benchmark::kMillisecond);

void BM_GroupPolygonsFullHd(benchmark::State& state) {
  const PixelBuffer frame = BlobsFullHd();
  PolygonSettings s;
  size_t groups = 0;
  for (auto _ : state) groups = GroupPolygons(frame, s).table.size();
  state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_GroupPolygonsFullHd)->Unit(benchmark::kMillisecond);

#ifdef SNIPVIEW_BENCH_OPENCV

cv::Mat MatOf(const PixelBuffer& frame) {
  return cv::Mat(frame.height(), frame.width(), CV_8UC3, const_cast<uchar*>(frame.constBits()),
                 static_cast<size_t>(frame.bytesPerLine()))
      .clone();
}

// The in-range mask grown by a 2d x 2d square, OpenCV's nearest to
// DilateInRangePixels (it grows every in-range pixel, not a row's samples).
void InRangeDilate(const cv::Mat& frame, const ColorRange& r, const cv::Mat& square, cv::Mat& in, cv::Mat& mask) {
  cv::inRange(frame, cv::Scalar(r.Bmin, r.Gmin, r.Rmin), cv::Scalar(r.Bmax, r.Gmax, r.Rmax), in);
  cv::dilate(in, mask, square);
}

void BM_OpenCvInRangeDilate12MP(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat frame = MatOf(Blobs12Mp());
  const int d = static_cast<int>(state.range(0));
  const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * d, 2 * d));
  cv::Mat in, mask;
  for (auto _ : state) {
    InRangeDilate(frame, kBright, square, in, mask);
    benchmark::DoNotOptimize(mask.data);
  }
}
BENCHMARK(BM_OpenCvInRangeDilate12MP)->Name("OpenCV inRange+dilate 12MP")->Arg(12)->Unit(benchmark::kMillisecond);

// inRange, dilate, the outer contours and their simplification: an
// approximate counterpart of the grouping's mask, tracing and polygons (it
// measures no region).
void BM_OpenCvContourChainFullHd(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat frame = MatOf(BlobsFullHd());
  const PolygonSettings s;
  const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * s.distance, 2 * s.distance));
  cv::Mat in, mask;
  size_t polygons = 0;
  for (auto _ : state) {
    InRangeDilate(frame, s.range, square, in, mask);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    std::vector<cv::Point> polygon;
    for (const auto& contour : contours) cv::approxPolyDP(contour, polygon, s.allowableShift, true);
    polygons = contours.size();
  }
  state.counters["polygons"] = static_cast<double>(polygons);
}
BENCHMARK(BM_OpenCvContourChainFullHd)->Name("OpenCV contour chain FullHd")->Unit(benchmark::kMillisecond);

#endif

}  // namespace
