#pragma once

#include <QFont>
#include <QPoint>
#include <QScrollArea>
#include <QVector>
#include <QWidget>
#include <optional>

#include "imaging/pixel_buffer.h"

class ImagePane;

enum class PenMode { Copy, Xor, NotXor, Not };
enum class BrushStyle { Solid, Clear };

struct PaneBrush {
  PackedColor color = clWhite;
  BrushStyle style = BrushStyle::Solid;
};

struct PanePen {
  PackedColor color = clBlack;
  int width = 1;
  Qt::PenStyle style = Qt::SolidLine;  // Qt::NoPen is the clear pen
  PenMode mode = PenMode::Copy;
};

// The drawing surface of a pane: draws on the pane's buffer with a pen, a
// brush and a font that persist between calls. Rectangles take two corners
// and cover x1..x2-1, y1..y2-1 (right and bottom exclusive).
class PaneCanvas {
 public:
  explicit PaneCanvas(ImagePane& pane) : pane_(pane) {}

  PanePen pen;
  PaneBrush brush;
  QFont font;

  // Outline with the pen, inside filled with the brush.
  void Rectangle(int x1, int y1, int x2, int y2);
  // Fills with the brush colour, no outline.
  void FillRect(int x1, int y1, int x2, int y2);
  void MoveTo(int x, int y) { penPosition_ = QPoint(x, y); }
  void LineTo(int x, int y);
  void Polyline(const QVector<QPoint>& points);
  void Ellipse(int x1, int y1, int x2, int y2);
  // Text with its top-left corner at (x, y); with a solid brush the text
  // background is filled with the brush colour.
  void TextOut(int x, int y, const QString& text);
  int TextWidth(const QString& text) const;
  int TextHeight(const QString& text) const;
  // The packed colour of a buffer pixel; -1 outside the buffer.
  PackedColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, PackedColor color);
  QPoint PenPosition() const { return penPosition_; }

 private:
  template <typename Draw>
  void Paint(Draw draw);
  QPen QtPen() const;

  ImagePane& pane_;
  QPoint penPosition_;
};

// The scroll box of one or more panes laid at the same place: a scroll area
// whose content grows to hold the largest pane.
class ScrollBox : public QScrollArea {
  Q_OBJECT
 public:
  explicit ScrollBox(QWidget* parent = nullptr);
  // Puts a pane into the box at (0, 0); later panes lie above earlier ones.
  void AddPane(ImagePane* pane);
  int HorzPosition() const;
  int VertPosition() const;
  void SetHorzPosition(int position);
  void SetVertPosition(int position);
  int ClientWidth() const { return viewport()->width(); }
  int ClientHeight() const { return viewport()->height(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FitContent();
  QWidget* content_;
};

// A view that owns one picture and shows it inside a scroll box. Its widget
// size is the displayed size. With stretch on, the picture is scaled to the
// displayed size; off, it is shown 1:1. With auto-size on, the displayed size
// follows the picture size. With transparency on, pixels of the transparent
// colour are not painted, so a pane below shows through.
class ImagePane : public QWidget {
  Q_OBJECT
 public:
  explicit ImagePane(QWidget* parent = nullptr);

  // The picture: a 24-bit pixel buffer, except between loading a file and
  // NormalizeTo24Bit. Writing its pixels directly must be followed by
  // Changed() so that the pane repaints.
  PixelBuffer& Buffer() { return picture_; }
  const PixelBuffer& Buffer() const { return picture_; }
  void SetBuffer(PixelBuffer picture);
  void Changed();
  int BufferWidth() const { return picture_.width(); }
  int BufferHeight() const { return picture_.height(); }

  int DisplayedWidth() const { return width(); }
  int DisplayedHeight() const { return height(); }
  void SetDisplayedSize(int width, int height);
  // Displayed width / buffer width (0 for an empty buffer).
  double ZoomRate() const;

  bool Stretch() const { return stretch_; }
  void SetStretch(bool on);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool on);
  PackedColor TransparentColor() const { return transparentColor_; }
  void SetTransparentColor(PackedColor color);
  QString Hint() const { return toolTip(); }
  void SetHint(const QString& hint) { setToolTip(hint); }

  PaneCanvas& Canvas() { return canvas_; }
  // The scroll box that holds the pane, or nullptr.
  ScrollBox* Box() const;

 signals:
  // The picture or the displayed size changed, so the zoom rate and the
  // size readouts may have.
  void ViewChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FollowBufferSize();

  PixelBuffer picture_;
  bool stretch_ = false;
  bool autoSize_ = false;
  bool transparent_ = false;
  PackedColor transparentColor_ = clWhite;
  PaneCanvas canvas_;
};

// The part |exposed| of a pane's displayed area as screen pixels: nearest
// pixel sampling when stretched, 1:1 otherwise (pixels beyond the picture
// are fully transparent), and the transparent colour, when given, fully
// transparent. The result is in Format_ARGB32.
QImage RenderPaneView(const QImage& picture, QSize displayed, QRect exposed, bool stretch,
                      std::optional<PackedColor> transparentColor);
