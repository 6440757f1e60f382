// Loading an 8K frame (7680 x 4320) from PNG, JPEG and BMP files into the
// 24-bit buffer: time, and peak memory as a multiple of the buffer's size
// (counter "peak_x"). Built with OpenCV, the same files are read with its
// imread in the same run for comparison.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <fstream>
#include <functional>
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

// The three files, written once per run.
QString FrameFile(const char* extension) {
  static const QString folder = QDir::tempPath() + "/snipview-bench-" + QString::number(getpid());
  const QString path = folder + "/frame." + extension;
  if (!QFile::exists(path)) {
    static const PixelBuffer frame = MakeFrame();
    QDir().mkpath(folder);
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

// The memory a load takes at its peak beyond what the process held before,
// as a multiple of the buffer's size, measured in a child process whose
// peak counter starts at its current size.
double PeakMultiple(const std::function<void()>& load) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts anew
    const long before = StatusKilobytes("VmRSS");
    load();
    const double multiple = (StatusKilobytes("VmHWM") - before) * 1024.0 / kBufferBytes;
    (void)!write(pipeEnds[1], &multiple, sizeof multiple);
    _exit(0);
  }
  double multiple = -1;
  (void)!read(pipeEnds[0], &multiple, sizeof multiple);
  waitpid(child, nullptr, 0);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  return multiple;
}

void RunLoad(benchmark::State& state, const std::function<void()>& load) {
  state.counters["peak_x"] = PeakMultiple(load);
  for (auto _ : state) load();
}

void BM_Snipview(benchmark::State& state, const char* extension) {
  const QString path = FrameFile(extension);
  RunLoad(state, [&] {
    const PixelBuffer buffer = ReadPixelBuffer(path);
    benchmark::DoNotOptimize(buffer.constBits());
  });
}

#ifdef SNIPVIEW_BENCH_OPENCV
void BM_OpenCv(benchmark::State& state, const char* extension) {
  const std::string path = FrameFile(extension).toStdString();
  RunLoad(state, [&] {
    const cv::Mat image = cv::imread(path, cv::IMREAD_COLOR);
    benchmark::DoNotOptimize(image.data);
  });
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
