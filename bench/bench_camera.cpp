// The continuous grab: 1920 x 1080 frames of a 60 frames a second test
// source into the main image, the SNR re-run on a 200 x 200 crop area on
// every frame, and the fish-eye centre search when the program has it
// (target: at least 50 frames a second over 10 s, the window responsive).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include "app/camera/camera_commands.h"
#include "app/shell/main_window.h"
#include "app/camera/usb_camera_window.h"
#include "base/ini_file.h"

namespace {

constexpr int kRunMs = 10000;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// |format|: the raw format the test source delivers, YUY2 as most USB
// cameras do, or BGR (RGB24), which needs no conversion.
void BM_ContinuousGrab1080p60(benchmark::State& state, const char* format) {
  QTemporaryDir folder;
  TForm_Main::Options options;
  options.settingsPath = folder.filePath("snipview.ini");
  options.recentFilesPath = folder.filePath("snipview.ReOpen");
  IniFile(options.settingsPath).WriteInteger("WebCam", "WebCam_index", 0);
  TForm_Main window(options);
  window.show();
  auto* camera = window.findChild<CameraCommands*>(QString(), Qt::FindDirectChildrenOnly);
  const QString caps = QStringLiteral("video/x-raw,format=%1,width=1920,height=1080,framerate=60/1").arg(format);
  camera->MakeCapture = [caps] {
    return std::make_unique<VideoCapture>(CaptureStandIn{"videotestsrc is-live=true", {"Test Camera"}, caps});
  };
  window.Command("USBWebCam1")->trigger();
  if (!camera->CameraWindow()->Capture().WaitForFrame(0, 5000)) {
    state.SkipWithError("the test source gives no frame");
    return;
  }
  window.LastMeasurement = MeasurementId::Snr;
  window.CropOrigin = QPoint(860, 440);
  window.CropWidth = 200;
  window.CropHeight = 200;
  // The fish-eye centre search runs on every frame (the test source has no
  // marks, so each search looks through its boxes and finds none).
  window.Command("Calculate1")->setChecked(true);

  for (auto _ : state) {
    // The window's responsiveness: the longest gap between the ticks of a
    // 10 ms timer while the grab runs, over the whole run and after the
    // first second (whose first frame refits the panes).
    qint64 longestGapMs = 0;
    qint64 longestLaterGapMs = 0;
    QElapsedTimer clock;
    QElapsedTimer gap;
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      const qint64 since = gap.restart();
      longestGapMs = std::max(longestGapMs, since);
      if (clock.elapsed() > 1000) longestLaterGapMs = std::max(longestLaterGapMs, since);
    });
    const uint64_t sourceBefore = camera->CameraWindow()->Capture().FrameCount();
    const double cpuBefore = CpuSeconds();
    clock.start();
    gap.start();
    probe.start();
    window.Command("Grabwebcamimagecontinusly1")->trigger();
    while (clock.elapsed() < kRunMs) QApplication::processEvents(QEventLoop::AllEvents, 50);
    window.Command("Grabwebcamimagecontinusly1")->trigger();
    probe.stop();
    const double seconds = clock.elapsed() / 1000.0;
    state.counters["frames/s"] = camera->GrabbedFrames / seconds;
    state.counters["source frames/s"] = (camera->CameraWindow()->Capture().FrameCount() - sourceBefore) / seconds;
    state.counters["CPU %"] = 100.0 * (CpuSeconds() - cpuBefore) / seconds;
    state.counters["longest UI gap ms"] = double(longestGapMs);
    state.counters["after 1 s"] = double(longestLaterGapMs);
    state.counters["fish-eye on"] = window.Command("Calculate1")->isChecked() ? 1 : 0;
  }
  window.close();
}

}  // namespace

BENCHMARK_CAPTURE(BM_ContinuousGrab1080p60, YUY2, "YUY2")->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_ContinuousGrab1080p60, BGR, "BGR")->Unit(benchmark::kSecond)->Iterations(1);
