#pragma once

#include <gtest/gtest.h>

#include "app_test_support.h"
#include "panes/image_pane.h"
#include "panes/pane_ops.h"
#include "sharpness/slanted_edge.h"

// A main window showing a 400 x 300 grey picture at zoom 1 with a blurred
// edge tilted 6° in the 100 x 100 square at (150, 100), whose middle is the
// picture's centre (200, 150). The sharpness and MTF window tests measure it.
class EdgeWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const PixelBuffer image = PictureWithEdge(400, 300, QPoint(150, 100), 6, 1.2);
    ShowPicture(W(), image);
  }
  TForm_Main& W() { return *f.window; }
  void Crop(int x0, int y0, int w, int h) { CommitCropArea(W(), x0, y0, w, h); }

  MainWindowFixture f;
};
