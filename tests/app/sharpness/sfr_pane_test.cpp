/*
 * Checks that the SFR command resizes the pane to its buffer's actual size. This holds after a
 * successful run, which turns and narrows the 10°-tilted, bottom-bright edge to 36×99, and also
 * when a 9×9 buffer fails the size check at once, even though stretch and a 300×300 display size
 * were set first.
 */
#include "app/sharpness/sfr_pane.h"

#include <gtest/gtest.h>

#include "panes/image_pane.h"
#include "sharpness/slanted_edge.h"
#include "test_support.h"

namespace {

SlantedEdgeShape BottomBrightEdge() {
  SlantedEdgeShape shape;
  shape.tiltDegrees = 10;
  shape.sigma = 1.0;
  shape.side = BrightSide::Bottom;
  return shape;
}

TEST(SfrPane, ThePaneShowsItsBufferAtActualSizeAfterARun) {
  ImagePane pane;
  pane.SetStretch(true);
  pane.SetBuffer(SlantedEdge(BottomBrightEdge()));
  pane.SetDisplayedSize(300, 300);
  StringListLog log;
  ChartSeriesRecord chart;
  ASSERT_TRUE(RunSfrCommand(pane, QSize(640, 480), chart, log).Ok());
  EXPECT_EQ(pane.Buffer().size(), QSize(36, 99));
  EXPECT_EQ(pane.size(), QSize(36, 99));

  // Also when the size check fails at once.
  pane.SetBuffer(NewPixelBuffer(9, 9));
  pane.SetDisplayedSize(300, 300);
  EXPECT_FALSE(RunSfrCommand(pane, QSize(640, 480), chart, log).Ok());
  EXPECT_EQ(pane.size(), QSize(9, 9));
}

}  // namespace
