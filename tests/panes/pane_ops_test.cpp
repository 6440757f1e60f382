/*
 * Checks the pane operations: cropping one pane into another, cloning, filling, converting to the
 * common pixel format, resetting the mask overlay, fitting and zooming a pane inside its scroll
 * box, and drawing on a pane's canvas. The helper Gradient stores each pixel's own coordinates in
 * its red and green, so after a crop or copy a single pixel shows which source pixel it came from.
 * BoxWithPanes builds a shown scroll box holding a main pane and a mask pane, which the fit and
 * wheel-zoom tests need. The final test renders a buffer for display with stretching and a
 * transparent colour.
 */
#include "panes/pane_ops.h"

#include <gtest/gtest.h>

#include <limits>

#include <QApplication>
#include <memory>

#include "panes/image_pane.h"
#include "test_support.h"

namespace {

// A buffer whose pixel (x, y) is (R, G, B) = (x, y, 7).
PixelBuffer Gradient(int width, int height) {
  PixelBuffer buffer = NewPixelBuffer(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) Row(buffer, y)[x] = UnpackTriple(PackColor(x, y, 7));
  return buffer;
}

PackedColor PixelAt(const ImagePane& pane, int x, int y) {
  return PackTriple(Row(pane.Buffer(), y)[x]);
}

// A shown scroll box of a given outer size holding one or two panes.
struct BoxWithPanes {
  // processEvents lets the box be shown and laid out before a test reads its viewport geometry or
  // maps points through it.
  explicit BoxWithPanes(int width, int height) {
    box->resize(width, height);
    box->AddPane(pane);
    box->AddPane(mask);
    box->show();
    QApplication::processEvents();
  }
  std::unique_ptr<ScrollBox> box = std::make_unique<ScrollBox>();
  ImagePane* pane = new ImagePane;
  ImagePane* mask = new ImagePane;
};

// Any two opposite corners give the same crop: (5, 6) and (15, 26) in any order give 10 by 20
// pixels, the right column and bottom row excluded, so the last pixel comes from source (14, 25).
TEST(CropToPaneTest, CornersInEitherOrderGiveTheSameRectangle) {
  ImagePane source;
  source.SetBuffer(Gradient(40, 30));
  const struct {
    int x1, y1, x2, y2;
  } corners[] = {{5, 6, 15, 26}, {15, 26, 5, 6}, {5, 26, 15, 6}, {15, 6, 5, 26}};
  for (const auto& c : corners) {
    ImagePane target;
    CropToPane(source, target, c.x1, c.y1, c.x2, c.y2);
    ASSERT_EQ(target.Buffer().size(), QSize(10, 20));
    EXPECT_EQ(target.Buffer().format(), kPixelFormat);
    EXPECT_EQ(PixelAt(target, 0, 0), PackColor(5, 6, 7));
    EXPECT_EQ(PixelAt(target, 9, 19), PackColor(14, 25, 7));
    // The crop also sets the target's displayed size to the crop's size.
    EXPECT_EQ(QSize(target.DisplayedWidth(), target.DisplayedHeight()), QSize(10, 20));
  }
}

// A target already holding a buffer of the crop's size is filled in place;
// a copy of that buffer held elsewhere keeps its pixels.
TEST(CropToPaneTest, ATargetOfTheSameSizeIsFilledWithoutChangingItsCopies) {
  ImagePane source;
  source.SetBuffer(Gradient(40, 30));
  ImagePane target;
  CropToPane(source, target, 0, 0, 10, 20);
  // Remembers the buffer's address so the next crop of the same 10 by 20 size can be checked to
  // reuse it.
  const uchar* first = target.Buffer().constBits();
  CropToPane(source, target, 5, 6, 15, 26);
  EXPECT_EQ(target.Buffer().constBits(), first) << "no new buffer for the same size";
  EXPECT_EQ(PixelAt(target, 0, 0), PackColor(5, 6, 7));

  // This copy shares the target's pixels, so the next crop must not write into the data that held
  // still sees.
  const PixelBuffer held = target.Buffer();
  CropToPane(source, target, 10, 0, 20, 20);
  EXPECT_EQ(PackTriple(Row(held, 0)[0]), PackColor(5, 6, 7));
  EXPECT_EQ(PixelAt(target, 0, 0), PackColor(10, 0, 7));
  EXPECT_EQ(PixelAt(target, 9, 19), PackColor(19, 19, 7));
}

// A zero width (x1 == x2) or zero height (y1 == y2) must leave both the buffer and the displayed
// size as they were.
TEST(CropToPaneTest, EmptyRectangleLeavesTheTargetUntouched) {
  ImagePane source;
  source.SetBuffer(Gradient(40, 30));
  ImagePane target;
  target.SetBuffer(Gradient(3, 3));
  target.SetDisplayedSize(9, 9);
  CropToPane(source, target, 5, 5, 5, 20);
  CropToPane(source, target, 5, 5, 20, 5);
  EXPECT_EQ(target.Buffer().size(), QSize(3, 3));
  EXPECT_EQ(target.DisplayedWidth(), 9);
}

TEST(CropToPaneTest, ARectangleTooLargeToAllocateIsAnError) {
  // Rows longer than an image can hold, and sizes beyond 32 bits: the crop
  // is refused, never copied into a null image.
  const PixelBuffer source = Gradient(10, 10);
  // QRect built from two points keeps the second point as right() and bottom(), so each corner
  // passes through to CropBuffer unchanged.
  for (const QRect& corners : {QRect(QPoint(0, 0), QPoint(100000000, 2)),
                               QRect(QPoint(-2000000000, 0), QPoint(2000000000, 2)),
                               QRect(QPoint(0, std::numeric_limits<int>::min()), QPoint(3, std::numeric_limits<int>::max()))}) {
    // ErrorMessageOf runs the crop and yields the text of the error it raised, if any; every
    // rectangle here must raise one mentioning memory.
    const auto message = ErrorMessageOf(
        [&] { CropBuffer(source, corners.left(), corners.top(), corners.right(), corners.bottom()); });
    ASSERT_TRUE(message.has_value());
    EXPECT_NE(message->find("not enough memory"), std::string::npos) << *message;
  }
}

// Source and target are the same pane, and the crop from (8, -1) to (12, 2) gives 4 by 3 pixels;
// source row -1 and source column 10 of the 10-wide picture lie outside it and come out black.
TEST(CropToPaneTest, SamePaneAndPixelsOutsideTheSourceComeOutBlack) {
  ImagePane pane;
  pane.SetBuffer(Gradient(10, 10));
  CropToPane(pane, pane, 8, -1, 12, 2);
  ASSERT_EQ(pane.Buffer().size(), QSize(4, 3));
  EXPECT_EQ(PixelAt(pane, 0, 0), clBlack);  // row -1
  EXPECT_EQ(PixelAt(pane, 0, 1), PackColor(8, 0, 7));
  EXPECT_EQ(PixelAt(pane, 1, 2), PackColor(9, 1, 7));
  EXPECT_EQ(PixelAt(pane, 2, 1), clBlack);  // column 10
}

// ClonePane copies the pixels but keeps the target's own displayed size of 50; FillPane then
// resizes the buffer to 3 by 2 and fills it, and NormalizeTo24Bit turns an 8-bit grey image into
// the common format with grey 200 in every channel.
TEST(PaneOpsTest, CloneFillNormalize) {
  ImagePane source;
  source.SetBuffer(Gradient(6, 4));
  ImagePane target;
  target.SetDisplayedSize(50, 60);
  ClonePane(source, target);
  EXPECT_EQ(target.Buffer(), source.Buffer());
  EXPECT_EQ(target.DisplayedWidth(), 50);  // the displayed size is not changed
  Row(target.Buffer(), 0)[0] = UnpackTriple(clRed);
  EXPECT_EQ(PixelAt(source, 0, 0), PackColor(0, 0, 7));  // a copy, not a share

  FillPane(target, 3, 2, clYellow);
  ASSERT_EQ(target.Buffer().size(), QSize(3, 2));
  EXPECT_EQ(PixelAt(target, 2, 1), clYellow);

  QImage grey(5, 3, QImage::Format_Grayscale8);
  grey.fill(200);
  target.SetBuffer(grey);
  NormalizeTo24Bit(target);
  EXPECT_EQ(target.Buffer().format(), kPixelFormat);
  EXPECT_EQ(PixelAt(target, 4, 2), PackColor(200, 200, 200));
}

// The mask takes the main pane's buffer size (30 by 20) and displayed size (60 by 40), is filled
// white with white as its transparent colour so it hides nothing, and draws in red.
TEST(PaneOpsTest, ResetMaskPaneGivesABlankTransparentOverlayOfTheMainSize) {
  ImagePane main;
  main.SetBuffer(Gradient(30, 20));
  main.SetDisplayedSize(60, 40);
  ImagePane mask;
  mask.SetBuffer(Gradient(3, 3));
  ResetMaskPane(main, mask);
  EXPECT_EQ(mask.Buffer().size(), QSize(30, 20));
  EXPECT_EQ(QSize(mask.DisplayedWidth(), mask.DisplayedHeight()), QSize(60, 40));
  EXPECT_EQ(PixelAt(mask, 29, 19), clWhite);
  EXPECT_TRUE(mask.Transparent());
  EXPECT_EQ(mask.TransparentColor(), clWhite);
  EXPECT_EQ(mask.Canvas().pen.color, clRed);
}

// The side that limits the fit is filled to 98 % of the box; for example 800 by 400 in a 400 by
// 300 box gives the scales 0.5 and 0.75, so the width limits: 392 wide, 196 high, at a rate of
// 0.49. The pane must also be stretched, no longer auto-sized, and scrolled back to 0.
TEST(FitPaneInBoxTest, FillsNinetyEightPercentOfTheLimitingSide) {
  const struct {
    int boxW, boxH, imageW, imageH, displayedW, displayedH;
  } cases[] = {
      {400, 300, 800, 400, 392, 196},    // relatively wider than the box: width limits
      {400, 300, 300, 600, 147, 294},    // taller: height limits
      {400, 300, 40, 30, 392, 294},      // small pictures are enlarged
  };
  for (const auto& c : cases) {
    BoxWithPanes view(c.boxW, c.boxH);
    view.pane->SetBuffer(Gradient(c.imageW, c.imageH));
    // Starting at three times the image size and scrolled to 50 shows that the fit replaces both
    // rather than adjusting them.
    view.pane->SetDisplayedSize(c.imageW * 3, c.imageH * 3);
    view.box->SetHorzPosition(50);
    const double rate = FitPaneInBox(*view.pane);
    EXPECT_EQ(view.pane->DisplayedWidth(), c.displayedW);
    EXPECT_EQ(view.pane->DisplayedHeight(), c.displayedH);
    EXPECT_DOUBLE_EQ(rate, static_cast<double>(c.displayedW) / c.imageW);
    EXPECT_TRUE(view.pane->Stretch());
    EXPECT_FALSE(view.pane->AutoSize());
    EXPECT_EQ(view.box->HorzPosition(), 0);
  }
}

// With no pixels, or a pane in no scroll box, the fit returns a rate of 1.0 and leaves the
// displayed size alone.
TEST(FitPaneInBoxTest, EmptyBufferOrNoBoxChangesNothing) {
  BoxWithPanes view(400, 300);
  view.pane->SetDisplayedSize(10, 10);
  EXPECT_EQ(FitPaneInBox(*view.pane), 1.0);
  EXPECT_EQ(view.pane->DisplayedWidth(), 10);

  ImagePane loose;
  loose.SetBuffer(Gradient(20, 20));
  loose.SetDisplayedSize(5, 5);
  EXPECT_EQ(FitPaneInBox(loose), 1.0);
  EXPECT_EQ(loose.DisplayedWidth(), 5);
}

// ShowActualSize shows the buffer one to one, stretched and not auto-sized; auto-size mode then
// makes the displayed size follow each later buffer, as 7 by 9 shows.
TEST(PaneOpsTest, ActualSizeAndAutoSizeModes) {
  ImagePane pane;
  pane.SetBuffer(Gradient(30, 20));
  pane.SetDisplayedSize(5, 5);
  ShowActualSize(pane);
  EXPECT_EQ(QSize(pane.DisplayedWidth(), pane.DisplayedHeight()), QSize(30, 20));
  EXPECT_DOUBLE_EQ(pane.ZoomRate(), 1.0);
  EXPECT_FALSE(pane.AutoSize());
  EXPECT_TRUE(pane.Stretch());

  SetAutoSizeMode(pane);
  EXPECT_TRUE(pane.AutoSize());
  EXPECT_FALSE(pane.Stretch());
  pane.SetBuffer(Gradient(7, 9));  // the displayed size follows the buffer
  EXPECT_EQ(QSize(pane.DisplayedWidth(), pane.DisplayedHeight()), QSize(7, 9));
}

// The zoom rate is kept within 0.1 and 10: 25 notches up reach 10, and 50 notches down reach 0.1,
// so the displayed size is 100 by 80 times the rate.
TEST(WheelZoomPaneTest, RateStaysWithinLimits) {
  BoxWithPanes view(400, 300);
  view.pane->SetBuffer(Gradient(100, 80));
  const QPoint mouse = view.box->viewport()->mapToGlobal(QPoint(10, 10));
  double rate = 1.0;
  for (int step = 0; step < 25; ++step)
    ASSERT_TRUE(WheelZoomPane(120, mouse, *view.box, *view.pane, rate, 100, 80));
  EXPECT_DOUBLE_EQ(rate, 10.0);
  EXPECT_EQ(view.pane->DisplayedWidth(), 1000);
  for (int step = 0; step < 50; ++step)
    WheelZoomPane(-120, mouse, *view.box, *view.pane, rate, 100, 80);
  EXPECT_DOUBLE_EQ(rate, 0.1);
  EXPECT_EQ(view.pane->DisplayedWidth(), 10);
  EXPECT_EQ(view.pane->DisplayedHeight(), 8);
}

// Zooming keeps the picture point under the mouse in place: scrolled to (100, 50), a mouse at
// (150, 120) in the viewport lies over (250, 170); at rate 1.1 the scroll becomes round(275 - 150)
// = 125 and round(187 - 120) = 67.
TEST(WheelZoomPaneTest, KeepsThePointUnderTheMouseAndIgnoresOutsidePoints) {
  BoxWithPanes view(400, 300);
  view.pane->SetBuffer(Gradient(1000, 800));
  view.pane->SetDisplayedSize(1000, 800);
  view.box->SetHorzPosition(100);
  view.box->SetVertPosition(50);
  QApplication::processEvents();
  const QPoint inBox(150, 120);
  const QPoint mouse = view.box->viewport()->mapToGlobal(inBox);
  const QPoint underMouse = view.pane->mapFromGlobal(mouse);  // (250, 170) at rate 1
  double rate = 1.0;
  ASSERT_TRUE(WheelZoomPane(120, mouse, *view.box, *view.pane, rate, 1000, 800));
  EXPECT_DOUBLE_EQ(rate, 1.1);
  EXPECT_EQ(view.pane->DisplayedWidth(), 1100);
  EXPECT_EQ(view.box->HorzPosition(), static_cast<int>(Round(underMouse.x() * 1.1 - inBox.x())));
  EXPECT_EQ(view.box->VertPosition(), static_cast<int>(Round(underMouse.y() * 1.1 - inBox.y())));

  // A point left of the viewport is not over the pane, so the call returns false and the rate
  // stays 1.1.
  const QPoint outside = view.box->viewport()->mapToGlobal(QPoint(-5, 10));
  EXPECT_FALSE(WheelZoomPane(120, outside, *view.box, *view.pane, rate, 1000, 800));
  EXPECT_DOUBLE_EQ(rate, 1.1);
}

// An outline from (2, 3) to (8, 9) covers columns 2 to 7 and rows 3 to 8, leaving the inside
// untouched; after drawing at width 3 the pen is back to width 1 with a clear brush. DrawRedRect
// over (0, 0, 20, 20) puts its right edge on column 19.
TEST(DrawTest, RectangleOutlineExcludesRightAndBottomAndResetsPenWidth) {
  ImagePane pane;
  FillPane(pane, 20, 20, clWhite);
  DrawRect(pane, 2, 3, 8, 9, clBlue, 1);
  EXPECT_EQ(PixelAt(pane, 2, 3), clBlue);
  EXPECT_EQ(PixelAt(pane, 7, 8), clBlue);
  EXPECT_EQ(PixelAt(pane, 8, 8), clWhite);
  EXPECT_EQ(PixelAt(pane, 7, 9), clWhite);
  EXPECT_EQ(PixelAt(pane, 5, 6), clWhite);  // clear brush: inside untouched

  DrawRect(pane, 10, 10, 18, 18, clGreen, 3);
  EXPECT_EQ(pane.Canvas().pen.width, 1);
  EXPECT_EQ(pane.Canvas().brush.style, BrushStyle::Clear);
  EXPECT_EQ(PixelAt(pane, 11, 14), clGreen);  // three pixels wide around x = 10

  DrawRedRect(pane, 0, 0, 20, 20);
  EXPECT_EQ(PixelAt(pane, 19, 10), clRed);
}

// DrawRectOutline restores the pen to width 1 and a solid line; DrawCross draws both red
// diagonals, so (5, 5) and (5, 15), where x + y = 20, are red and (5, 6) is not. DrawCrossColored
// leaves the pen at the width it was given.
TEST(DrawTest, OutlineAndCrossesDrawFromCornerToCorner) {
  ImagePane pane;
  FillPane(pane, 21, 21, clWhite);
  DrawRectOutline(pane, 2, 2, 10, 10, clYellow, 2, Qt::DashLine);
  EXPECT_EQ(PixelAt(pane, 2, 2), clYellow);
  EXPECT_EQ(pane.Canvas().pen.width, 1);
  EXPECT_EQ(pane.Canvas().pen.style, Qt::SolidLine);

  DrawCross(pane, 0, 0, 20, 20);
  EXPECT_EQ(PixelAt(pane, 5, 5), clRed);
  EXPECT_EQ(PixelAt(pane, 5, 15), clRed);
  EXPECT_EQ(PixelAt(pane, 5, 6), clWhite);

  DrawCrossColored(pane, 0, 0, 20, 20, clLime, 3);
  EXPECT_EQ(pane.Canvas().pen.width, 3);
  EXPECT_EQ(PixelAt(pane, 15, 15), clLime);
}

// Pen, brush and font settings stay on the canvas between calls and after the buffer is replaced.
// XOR with white inverts each channel, 0x0F 0xF0 0x55 becoming 0xF0 0x0F 0xAA; FillRect(1, 1, 3,
// 3) excludes its right and bottom edges; Pixel returns -1 off the buffer.
TEST(CanvasTest, PenBrushAndFontPersistAndPenModesCombine) {
  ImagePane pane;
  FillPane(pane, 10, 10, PackColor(0x0F, 0xF0, 0x55));
  PaneCanvas& canvas = pane.Canvas();
  canvas.pen.color = clWhite;
  canvas.pen.mode = PenMode::Xor;
  canvas.MoveTo(0, 5);
  canvas.LineTo(9, 5);
  EXPECT_EQ(PixelAt(pane, 3, 5), PackColor(0xF0, 0x0F, 0xAA));
  EXPECT_EQ(canvas.pen.mode, PenMode::Xor);

  canvas.pen.mode = PenMode::Copy;
  canvas.brush = {clBlue, BrushStyle::Solid};
  canvas.FillRect(1, 1, 3, 3);
  EXPECT_EQ(PixelAt(pane, 2, 2), clBlue);
  EXPECT_EQ(PixelAt(pane, 3, 3), PackColor(0x0F, 0xF0, 0x55));

  canvas.SetPixel(9, 9, clRed);
  EXPECT_EQ(canvas.Pixel(9, 9), clRed);
  EXPECT_EQ(canvas.Pixel(10, 0), -1);

  canvas.font.setPixelSize(12);
  canvas.brush = {clYellow, BrushStyle::Solid};
  FillPane(pane, 80, 30, clWhite);
  canvas.TextOut(2, 2, "SFR");
  EXPECT_EQ(canvas.Pixel(2, 2), clYellow);  // opaque text background
  EXPECT_GT(canvas.TextWidth("SFR"), 0);
}

// Stretched to 4 by 4, each pixel of the 2 by 2 picture covers a 2 by 2 block, and white, the
// transparent colour, gets alpha 0. Unstretched, the output covers the given screen rectangle
// starting at (1, 1), and points past the picture are transparent.
TEST(RenderPaneViewTest, StretchSamplingAndTransparentColour) {
  PixelBuffer picture = NewPixelBuffer(2, 2);
  Row(picture, 0)[0] = UnpackTriple(clRed);
  Row(picture, 0)[1] = UnpackTriple(clWhite);
  Row(picture, 1)[0] = UnpackTriple(clBlue);
  Row(picture, 1)[1] = UnpackTriple(clLime);

  const QImage stretched = RenderPaneView(picture, QSize(4, 4), QRect(0, 0, 4, 4), true, clWhite);
  EXPECT_EQ(stretched.pixel(1, 1), qRgb(255, 0, 0));
  EXPECT_EQ(qAlpha(stretched.pixel(3, 0)), 0);  // white shows what lies below
  EXPECT_EQ(stretched.pixel(0, 3), qRgb(0, 0, 255));
  EXPECT_EQ(stretched.pixel(2, 2), qRgb(0, 255, 0));

  const QImage actual = RenderPaneView(picture, QSize(4, 4), QRect(1, 1, 3, 3), false, std::nullopt);
  EXPECT_EQ(actual.pixel(0, 0), qRgb(0, 255, 0));       // screen (1, 1) = buffer (1, 1)
  EXPECT_EQ(qAlpha(actual.pixel(1, 1)), 0);             // beyond the picture
}

}  // namespace
