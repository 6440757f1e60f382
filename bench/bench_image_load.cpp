// Loading an 8K frame (7680 x 4320) from PNG, JPEG and BMP files into the
// 24-bit buffer: time, and peak memory as a multiple of the buffer's size
// (counter "peak_x"). Built with OpenCV, the same files are read with its
// imread in the same run for comparison.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "imaging/image_file.h"

#ifdef SNIPVIEW_BENCH_OPENCV
#include <opencv2/imgcodecs.hpp>
#endif

namespace {

constexpr int kWidth = 7680;
constexpr int kHeight = 4320;
constexpr double kBufferBytes = 3.0 * kWidth * kHeight;

// A camera-like frame: smooth gradients with a little noise, so that the
// compressed files have realistic sizes.
PixelBuffer MakeFrame() {
  PixelBuffer buffer = NewPixelBuffer(kWidth, kHeight);
  uint32_t state = 1;
  for (int y = 0; y < kHeight; ++y) {
    RGBTriple* row = Row(buffer, y);
    for (int x = 0; x < kWidth; ++x) {
      state = state * 1664525u + 1013904223u;
      const int noise = static_cast<int>(state >> 29);
      row[x] = RGBTriple{static_cast<uint8_t>(x / 30 + noise), static_cast<uint8_t>(y / 17 + noise),
                         static_cast<uint8_t>((x + y) / 47 + noise)};
    }
  }
  return buffer;
}

// The three files, written once per run into a folder that is removed with
// everything in it when the program ends.
QString FrameFile(const char* extension) {
  static const QTemporaryDir folder(QDir::tempPath() + "/snipview-bench-XXXXXX");
  const QString path = folder.filePath(QStringLiteral("frame.") + extension);
  if (!QFile::exists(path)) {
    static const PixelBuffer frame = MakeFrame();
    WritePixelBuffer(path, frame, 95);
  }
  return path;
}

long StatusKilobytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  return -1;
}

using Loader = void (*)(const std::string& path);

void LoadWithSnipview(const std::string& path) {
  const PixelBuffer buffer = ReadPixelBuffer(QString::fromStdString(path));
  benchmark::DoNotOptimize(buffer.constBits());
}

#ifdef SNIPVIEW_BENCH_OPENCV
void LoadWithOpenCv(const std::string& path) {
  const cv::Mat image = cv::imread(path, cv::IMREAD_COLOR);
  benchmark::DoNotOptimize(image.data);
}
#endif

Loader LoaderNamed(const std::string& name) {
#ifdef SNIPVIEW_BENCH_OPENCV
  if (name == "opencv") return LoadWithOpenCv;
#endif
  return LoadWithSnipview;
}

// The memory one load takes at its peak beyond what the process held
// before, as a multiple of the buffer's size. Measured in a fresh process
// (this program started again with SNIPVIEW_PEAK_LOAD=loader:path), whose
// peak counter knows nothing of this one's frames and files.
double PeakMultiple(const char* loader, const QString& path) {
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("SNIPVIEW_PEAK_LOAD", QString(loader) + ":" + path);
  child.setProcessEnvironment(environment);
  child.start(QCoreApplication::applicationFilePath(), {});
  if (!child.waitForFinished(120000)) return -1;
  bool ok = false;
  const double multiple = QString::fromUtf8(child.readAllStandardOutput()).trimmed().toDouble(&ok);
  return ok ? multiple : -1;
}

// The child's side: loads the file once, prints the multiple and ends
// before the benchmarks would start.
const bool kPeakChild = [] {
  const char* request = std::getenv("SNIPVIEW_PEAK_LOAD");
  if (!request) return false;
  const std::string text(request);
  const size_t colon = text.find(':');
  const long before = StatusKilobytes("VmRSS");
  LoaderNamed(text.substr(0, colon))(text.substr(colon + 1));
  std::printf("%f\n", (StatusKilobytes("VmHWM") - before) * 1024.0 / kBufferBytes);
  std::fflush(stdout);
  _exit(0);
}();

void BM_Snipview(benchmark::State& state, const char* extension) {
  const QString path = FrameFile(extension);
  state.counters["peak_x"] = PeakMultiple("snipview", path);
  for (auto _ : state) LoadWithSnipview(path.toStdString());
}

#ifdef SNIPVIEW_BENCH_OPENCV
void BM_OpenCv(benchmark::State& state, const char* extension) {
  const QString path = FrameFile(extension);
  state.counters["peak_x"] = PeakMultiple("opencv", path);
  for (auto _ : state) LoadWithOpenCv(path.toStdString());
}
#endif

}  // namespace

BENCHMARK_CAPTURE(BM_Snipview, png, "png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Snipview, jpg, "jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Snipview, bmp, "bmp")->Unit(benchmark::kMillisecond);
#ifdef SNIPVIEW_BENCH_OPENCV
BENCHMARK_CAPTURE(BM_OpenCv, png, "png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenCv, jpg, "jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenCv, bmp, "bmp")->Unit(benchmark::kMillisecond);
#endif
