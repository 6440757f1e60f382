/*
 * Free functions for an ImagePane and its scroll box: loading, saving and 24-bit conversion of the
 * picture, copying, cropping and filling buffers, sizing the display, and drawing outlines and
 * crosses. Buffer changes go through SetBuffer, except the in-place crop, which calls Changed
 * itself. The zoom helpers work through the pane's auto-size and stretch flags and its displayed
 * size, and FitPaneInBox and WheelZoomPane also move the box's scroll positions. Every drawing
 * helper leaves the pen colour as it set it.
 */
#include "panes/pane_ops.h"

#include <QCursor>
#include <QFileInfo>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "base/error.h"
#include "base/file_access.h"
#include "imaging/buffer_ops.h"
#include "imaging/image_file.h"

void NormalizeTo24Bit(ImagePane& pane) { pane.SetBuffer(ToPixelBuffer(pane.Buffer())); }

bool LoadImageFile(const QString& fileName, ImagePane& pane) {
  if (!IsRegularFile(fileName)) return false;
  QImage picture = ReadPicture(fileName);
  // Auto-size is on only while the buffer is set, so the display takes the new picture's size;
  // turning it off afterwards keeps that size for later zooming.
  pane.SetAutoSize(true);
  pane.SetBuffer(std::move(picture));
  pane.SetAutoSize(false);
  NormalizeTo24Bit(pane);
  return true;
}

bool SaveImageFile(const QString& fileName, const ImagePane& pane, int jpegQuality) {
  WritePixelBuffer(fileName, ToPixelBuffer(pane.Buffer()), jpegQuality);
  return true;
}

void ClonePane(const ImagePane& source, ImagePane& target) {
  target.SetBuffer(source.Buffer().copy());
}


void CropToPane(const ImagePane& source, ImagePane& target, int x1, int y1, int x2, int y2) {
  const int64_t width = CropSpan(x1, x2);
  const int64_t height = CropSpan(y1, y2);
  if (width < 1 || height < 1) return;
  PixelBuffer& held = target.Buffer();
  // A target that already holds an unshared buffer of the crop's size takes
  // the pixels in place: a fresh allocation of a large crop costs more in
  // page faults than the copy itself.
  const bool reuse = &source != &target && held.isDetached() && IsPixelBuffer(held) &&
                     held.width() == width && held.height() == height;
  if (reuse) {
    // The source may be in any format; it is converted before its pixels are copied into the held
    // buffer.
    CropInto(ToPixelBuffer(source.Buffer()), x1, y1, x2, y2, held);
    // Writing in place bypasses SetBuffer, so the pane is told of the change here.
    target.Changed();
  } else {
    target.SetBuffer(CropBuffer(source.Buffer(), x1, y1, x2, y2));
  }
  // Both paths end with the display at the crop's own size, that is at zoom 1.0.
  target.SetDisplayedSize(target.BufferWidth(), target.BufferHeight());
}

void FillPane(ImagePane& pane, int width, int height, PackedColor color) {
  PixelBuffer buffer = NewPixelBuffer(std::max(0, width), std::max(0, height));
  buffer.fill(ToQColor(color));
  pane.SetBuffer(std::move(buffer));
}

void ResetMaskPane(const ImagePane& mainPane, ImagePane& maskPane) {
  // The display is sized first, and the fill colour is also the transparent colour, so the main
  // pane shows through wherever nothing is drawn in red.
  maskPane.SetDisplayedSize(mainPane.DisplayedWidth(), mainPane.DisplayedHeight());
  FillPane(maskPane, mainPane.BufferWidth(), mainPane.BufferHeight(), clWhite);
  maskPane.SetTransparent(true);
  maskPane.SetTransparentColor(clWhite);
  maskPane.Canvas().pen.color = clRed;
}

double FitPaneInBox(ImagePane& pane) {
  ScrollBox* box = pane.Box();
  const int w = pane.BufferWidth();
  const int h = pane.BufferHeight();
  if (!box || h <= 0 || w <= 0 || box->width() <= 0 || box->height() <= 0) return 1.0;
  pane.SetAutoSize(false);
  pane.SetStretch(true);
  const double boxWidth = box->width();
  const double boxHeight = box->height();
  // k is buffer pixels per box pixel along the limiting side. A 2000 x 1000 buffer in an 800 x 600
  // box has aspect 2 > 1.33, so k = 2000 / 800 = 2.5, the display becomes 784 x 392 and the
  // returned rate is 0.392.
  const double k = static_cast<double>(w) / h > boxWidth / boxHeight ? w / boxWidth : h / boxHeight;
  pane.SetDisplayedSize(static_cast<int>(Trunc(w / k * 0.98)), static_cast<int>(Trunc(h / k * 0.98)));
  box->SetHorzPosition(0);
  box->SetVertPosition(0);
  return static_cast<double>(pane.DisplayedWidth()) / w;
}

void ShowActualSize(ImagePane& pane) {
  // Turning auto-size on first sizes the display to the buffer; switching it off with stretch on
  // keeps that size.
  SetAutoSizeMode(pane);
  pane.SetAutoSize(false);
  pane.SetStretch(true);
}

void SetAutoSizeMode(ImagePane& pane) {
  pane.SetAutoSize(true);
  pane.SetStretch(false);
}

bool WheelZoomPane(int delta, QPoint mouseScreen, ScrollBox& box, ImagePane& pane,
                   double& rate, int bufferWidth, int bufferHeight) {
  const QPoint inBox = box.viewport()->mapFromGlobal(mouseScreen);
  if (inBox.x() < 0 || inBox.y() < 0 || inBox.x() > box.ClientWidth() ||
      inBox.y() > box.ClientHeight())
    return false;
  const QPoint inPane = pane.mapFromGlobal(mouseScreen);
  // u and v are the mouse's place as fractions of the displayed size, which the new scroll
  // positions keep.
  const double u = pane.DisplayedWidth() > 0 ? static_cast<double>(inPane.x()) / pane.DisplayedWidth() : 0;
  const double v = pane.DisplayedHeight() > 0 ? static_cast<double>(inPane.y()) / pane.DisplayedHeight() : 0;

  // A delta of 0 counts as a zoom out.
  rate = delta <= 0 ? rate / 1.1 : rate * 1.1;
  rate = std::clamp(rate, 0.1, 10.0);
  pane.SetDisplayedSize(static_cast<int>(Round(bufferWidth * rate)),
                        static_cast<int>(Round(bufferHeight * rate)));
  // Example: 1000 pixels wide at rate 1.0, a step in gives 1100; with u = 0.5 and the mouse 200
  // pixels into the box, the box scrolls to 550 - 200 = 350.
  box.SetHorzPosition(static_cast<int>(Round(u * pane.DisplayedWidth() - inBox.x())));
  box.SetVertPosition(static_cast<int>(Round(v * pane.DisplayedHeight() - inBox.y())));
  return true;
}

void DrawRect(ImagePane& pane, int x1, int y1, int x2, int y2, PackedColor color, int penWidth) {
  PaneCanvas& canvas = pane.Canvas();
  canvas.brush.style = BrushStyle::Clear;
  canvas.pen.color = color;
  canvas.pen.width = penWidth;
  canvas.Rectangle(x1, y1, x2, y2);
  canvas.pen.width = 1;
}

void DrawRedRect(ImagePane& pane, int x1, int y1, int x2, int y2) {
  PaneCanvas& canvas = pane.Canvas();
  canvas.brush.style = BrushStyle::Clear;
  canvas.pen.color = clRed;
  canvas.Rectangle(x1, y1, x2, y2);
}

void DrawRectOutline(ImagePane& pane, int x1, int y1, int x2, int y2, PackedColor color,
                     int penWidth, Qt::PenStyle penStyle) {
  PaneCanvas& canvas = pane.Canvas();
  canvas.pen.style = penStyle;
  canvas.pen.width = penWidth;
  canvas.pen.color = color;
  canvas.pen.mode = PenMode::Copy;
  canvas.brush.style = BrushStyle::Clear;
  canvas.Polyline({QPoint(x1, y1), QPoint(x2, y1), QPoint(x2, y2), QPoint(x1, y2), QPoint(x1, y1)});
  canvas.pen.width = 1;
  canvas.pen.style = Qt::SolidLine;
}

namespace {

void DrawDiagonals(PaneCanvas& canvas, int x1, int y1, int x2, int y2) {
  canvas.MoveTo(x1, y1);
  canvas.LineTo(x2, y2);
  canvas.MoveTo(x1, y2);
  canvas.LineTo(x2, y1);
}

}  // namespace

void DrawCross(ImagePane& pane, int x1, int y1, int x2, int y2) {
  pane.Canvas().pen.color = clRed;
  DrawDiagonals(pane.Canvas(), x1, y1, x2, y2);
}

void DrawCrossColored(ImagePane& pane, int x1, int y1, int x2, int y2, PackedColor color,
                      int penWidth) {
  pane.Canvas().pen.color = color;
  pane.Canvas().pen.width = penWidth;
  DrawDiagonals(pane.Canvas(), x1, y1, x2, y2);
}
