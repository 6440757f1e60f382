// The crop commit on an 8K frame: crop, frame on the mask, fit of the crop
// pane (target: under 30 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include "app/shell/main_window.h"
#include "panes/image_pane.h"
#include "panes/pane_ops.h"

namespace {

void BM_CropCommit8K(benchmark::State& state) {
  QTemporaryDir folder;
  TForm_Main::Options options;
  options.settingsPath = folder.filePath("snipview.ini");
  options.recentFilesPath = folder.filePath("snipview.ReOpen");
  TForm_Main window(options);
  window.show();
  PixelBuffer frame = NewPixelBuffer(7680, 4320);
  frame.fill(Qt::darkGray);
  window.Image1->SetBuffer(frame);
  FitPaneInBox(*window.Image1);
  ResetMaskPane(*window.Image1, *window.Image2);
  window.CropOrigin = QPoint(3000, 2000);
  window.CropWidth = 400;
  window.CropHeight = 300;
  QApplication::processEvents();
  int step = 1;
  for (auto _ : state) {
    window.Action_crap_moveExecute(step, 0);
    step = -step;
  }
  window.close();
}

}  // namespace

BENCHMARK(BM_CropCommit8K)->Unit(benchmark::kMillisecond);
