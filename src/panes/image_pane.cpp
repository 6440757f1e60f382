/*
 * Implements the drawing surface of a pane, the scroll box that holds panes, and the pane widget.
 * PaneCanvas draws on the pane's buffer, either through QPainter or by writing rows directly.
 * After drawing it calls ImagePane::Changed, which follows the buffer size when auto-size is on,
 * schedules a repaint and emits ViewChanged. ScrollBox filters the resize and move events of each
 * pane added to it and sizes its content widget to hold them all. paintEvent turns only the
 * exposed screen area into ARGB pixels with RenderPaneView, which maps screen pixels to buffer
 * pixels and leaves pixels of the transparent colour unpainted.
 */
#include "panes/image_pane.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cstring>

#include "imaging/buffer_ops.h"
#include "imaging/image_file.h"

namespace {

// The pixels x1..x2-1, y1..y2-1, corners given in either order.
QRect ExclusiveRect(int x1, int y1, int x2, int y2) {
  // QRect's bottom-right corner is inclusive, hence the -1. For example, corners (5,7) and (2,3)
  // give pixels 2..4 by 3..6, a 3x4 rectangle; equal corners give an empty rectangle.
  return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
               QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1));
}

QPainter::CompositionMode CompositionFor(PenMode mode) {
  switch (mode) {
    case PenMode::Xor: return QPainter::RasterOp_SourceXorDestination;
    case PenMode::NotXor: return QPainter::RasterOp_NotSourceXorDestination;
    case PenMode::Not: return QPainter::RasterOp_NotDestination;
    case PenMode::Copy: break;
  }
  // Copy uses SourceOver, which for the opaque pen colours simply overwrites.
  return QPainter::CompositionMode_SourceOver;
}

}  // namespace

// ---------------------------------------------------------------- canvas

template <typename Draw>
void PaneCanvas::Paint(Draw draw) {
  PixelBuffer& buffer = pane_.Buffer();
  // A null buffer cannot take a painter, so nothing is drawn and Changed() is not called.
  if (buffer.isNull()) return;
  {
    QPainter painter(&buffer);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(font);
    draw(painter);
  }
  pane_.Changed();
}

QPen PaneCanvas::QtPen() const {
  QPen qtPen(ToQColor(pen.color), pen.width, pen.style);
  // Miter joins keep the corners of wide rectangle outlines square.
  qtPen.setJoinStyle(Qt::MiterJoin);
  return qtPen;
}

void PaneCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  const QRect area = ExclusiveRect(x1, y1, x2, y2);
  Paint([&](QPainter& p) {
    // The fill goes first and the outline is drawn over it.
    if (brush.style == BrushStyle::Solid) p.fillRect(area, ToQColor(brush.color));
    if (pen.style == Qt::NoPen) return;
    p.setCompositionMode(CompositionFor(pen.mode));
    p.setPen(QtPen());
    p.setBrush(Qt::NoBrush);
    // With a 1-pixel pen, drawRect covers one column and one row more than the rectangle's size,
    // so shrinking it by one puts the outline on the last pixels of the exclusive area.
    p.drawRect(area.adjusted(0, 0, -1, -1));
  });
}

void PaneCanvas::FillRect(int x1, int y1, int x2, int y2) {
  PixelBuffer& buffer = pane_.Buffer();
  // Clipping to the buffer keeps the direct row writes below inside it; an area wholly outside
  // does nothing and calls no Changed().
  const QRect area = ExclusiveRect(x1, y1, x2, y2) & buffer.rect();
  if (area.isEmpty()) return;
  // Buffers not yet in the 24-bit format cannot be read as triples, so they go through QPainter.
  if (!IsPixelBuffer(buffer)) {
    Paint([&](QPainter& p) { p.fillRect(area, ToQColor(brush.color)); });
    return;
  }
  // Masks are wiped with one colour many times a second: fill the rows directly.
  const RGBTriple colour = UnpackTriple(brush.color);
  // When all three bytes are equal (for example clWhite, 255/255/255), one memset fills the row.
  const bool grey = colour.red == colour.green && colour.green == colour.blue;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    // Each row is addressed through Row(), since the distance between rows is not assumed.
    RGBTriple* row = Row(buffer, y) + area.left();
    if (grey) {
      std::memset(static_cast<void*>(row), colour.red, sizeof(RGBTriple) * area.width());
    } else {
      std::fill(row, row + area.width(), colour);
    }
  }
  pane_.Changed();
}

void PaneCanvas::LineTo(int x, int y) {
  const QPoint from = penPosition_;
  // The pen position moves even with the clear pen, so the next LineTo starts here.
  penPosition_ = QPoint(x, y);
  if (pen.style == Qt::NoPen) return;
  Paint([&](QPainter& p) {
    p.setCompositionMode(CompositionFor(pen.mode));
    p.setPen(QtPen());
    p.drawLine(from, QPoint(x, y));
  });
}

void PaneCanvas::Polyline(const QVector<QPoint>& points) {
  if (points.isEmpty() || pen.style == Qt::NoPen) return;
  Paint([&](QPainter& p) {
    p.setCompositionMode(CompositionFor(pen.mode));
    p.setPen(QtPen());
    p.drawPolyline(points.constData(), static_cast<int>(points.size()));
  });
}

void PaneCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  const QRect area = ExclusiveRect(x1, y1, x2, y2);
  Paint([&](QPainter& p) {
    p.setCompositionMode(CompositionFor(pen.mode));
    // With the clear pen only the fill is drawn.
    p.setPen(pen.style == Qt::NoPen ? QPen(Qt::NoPen) : QtPen());
    if (brush.style == BrushStyle::Solid) {
      p.setBrush(ToQColor(brush.color));
    } else {
      p.setBrush(Qt::NoBrush);
    }
    // Shrunk by one, as in Rectangle, so the shape stays inside the exclusive area.
    p.drawEllipse(area.adjusted(0, 0, -1, -1));
  });
}

void PaneCanvas::TextOut(int x, int y, const QString& text) {
  if (pane_.Buffer().isNull()) return;
  const std::optional<PackedColor> background =
      brush.style == BrushStyle::Solid ? std::optional<PackedColor>(brush.color) : std::nullopt;
  DrawTextOnBuffer(pane_.Buffer(), x, y, text, font, pen.color, background);
  pane_.Changed();
}

int PaneCanvas::TextWidth(const QString& text) const {
  return QFontMetrics(font).horizontalAdvance(text);
}

int PaneCanvas::TextHeight(const QString&) const { return QFontMetrics(font).height(); }

PackedColor PaneCanvas::Pixel(int x, int y) const {
  const PixelBuffer& buffer = pane_.Buffer();
  // Packed colours lie in 0..0xFFFFFF, so -1 cannot be mistaken for a pixel.
  if (x < 0 || y < 0 || x >= buffer.width() || y >= buffer.height()) return -1;
  if (IsPixelBuffer(buffer)) return PackTriple(Row(buffer, y)[x]);
  const QRgb c = buffer.pixel(x, y);
  return PackColor(qRed(c), qGreen(c), qBlue(c));
}

void PaneCanvas::SetPixel(int x, int y, PackedColor color) {
  PixelBuffer& buffer = pane_.Buffer();
  // Writes outside the buffer are ignored and do not call Changed().
  if (x < 0 || y < 0 || x >= buffer.width() || y >= buffer.height()) return;
  if (IsPixelBuffer(buffer)) {
    Row(buffer, y)[x] = UnpackTriple(color);
  } else {
    buffer.setPixel(x, y, ToQColor(color).rgb());
  }
  pane_.Changed();
}

// ---------------------------------------------------------------- scroll box

ScrollBox::ScrollBox(QWidget* parent) : QScrollArea(parent), content_(new QWidget) {
  // Not resizable: FitContent sizes the content to the panes, so scroll bars appear when a pane is
  // larger than the viewport.
  setWidgetResizable(false);
  content_->resize(0, 0);
  setWidget(content_);
}

void ScrollBox::AddPane(ImagePane* pane) {
  pane->setParent(content_);
  pane->move(0, 0);
  // The filter lets the box refit its content whenever this pane moves or resizes.
  pane->installEventFilter(this);
  pane->show();
  FitContent();
}

bool ScrollBox::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize || event->type() == QEvent::Move) FitContent();
  return QScrollArea::eventFilter(watched, event);
}

void ScrollBox::FitContent() {
  QRect extent(0, 0, 0, 0);
  for (const QObject* child : content_->children()) {
    if (const auto* pane = qobject_cast<const ImagePane*>(child)) extent |= pane->geometry();
  }
  // right() + 1 turns the inclusive edge into a size; for example, a pane at (0,0) of 640x480
  // gives right() 639 and a width of 640. With no panes, extent stays null and the size is 0x0.
  content_->resize(std::max(0, extent.right() + 1), std::max(0, extent.bottom() + 1));
}

int ScrollBox::HorzPosition() const { return horizontalScrollBar()->value(); }
int ScrollBox::VertPosition() const { return verticalScrollBar()->value(); }
void ScrollBox::SetHorzPosition(int position) { horizontalScrollBar()->setValue(position); }
void ScrollBox::SetVertPosition(int position) { verticalScrollBar()->setValue(position); }

// ---------------------------------------------------------------- pane

ImagePane::ImagePane(QWidget* parent) : QWidget(parent), canvas_(*this) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  resize(0, 0);
}

void ImagePane::SetBuffer(PixelBuffer picture) {
  picture_ = std::move(picture);
  Changed();
}

void ImagePane::Changed() {
  FollowBufferSize();
  update();
  emit ViewChanged();
}

void ImagePane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit ViewChanged();
}

void ImagePane::FollowBufferSize() {
  // Resizing triggers resizeEvent, which emits ViewChanged as well.
  if (autoSize_) resize(picture_.width(), picture_.height());
}

void ImagePane::SetDisplayedSize(int width, int height) {
  resize(std::max(0, width), std::max(0, height));
}

double ImagePane::ZoomRate() const {
  // For example, a 640-pixel buffer shown 1280 pixels wide gives 2.0.
  return picture_.width() > 0 ? static_cast<double>(width()) / picture_.width() : 0.0;
}

void ImagePane::SetStretch(bool on) {
  stretch_ = on;
  update();
}

void ImagePane::SetAutoSize(bool on) {
  autoSize_ = on;
  // Turning auto-size on resizes the pane at once to the buffer.
  FollowBufferSize();
}

void ImagePane::SetTransparent(bool on) {
  transparent_ = on;
  update();
}

void ImagePane::SetTransparentColor(PackedColor color) {
  transparentColor_ = color;
  update();
}

ScrollBox* ImagePane::Box() const {
  // Panes sit inside the box's content widget, not directly in the box, so the search walks up
  // every ancestor.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* box = qobject_cast<ScrollBox*>(w)) return box;
  return nullptr;
}

void ImagePane::paintEvent(QPaintEvent* event) {
  if (picture_.isNull()) return;
  const QRect exposed = event->rect() & rect();
  if (exposed.isEmpty()) return;
  std::optional<PackedColor> transparent;
  if (transparent_) transparent = transparentColor_;
  QPainter painter(this);
  // The view covers only the exposed area, so it is placed at that area's top-left corner.
  painter.drawImage(exposed.topLeft(),
                    RenderPaneView(picture_, size(), exposed, stretch_, transparent));
}

QImage RenderPaneView(const QImage& picture, QSize displayed, QRect exposed, bool stretch,
                      std::optional<PackedColor> transparentColor) {
  const PixelBuffer source = ToPixelBuffer(picture);
  const int w = source.width();
  const int h = source.height();
  QImage view(exposed.size(), QImage::Format_ARGB32);
  // Every pixel starts fully transparent, and any pixel skipped below stays so.
  view.fill(Qt::transparent);
  if (w <= 0 || h <= 0 || displayed.width() <= 0 || displayed.height() <= 0) return view;

  std::vector<int> columns(exposed.width());
  for (int i = 0; i < exposed.width(); ++i) {
    const int64_t x = exposed.left() + i;
    // 64-bit products prevent overflow. For example, with a buffer 100 wide shown 400 wide, screen
    // x 7 gives 7*100/400 = 1.
    columns[i] = stretch ? static_cast<int>(x * w / displayed.width()) : static_cast<int>(x);
  }
  for (int j = 0; j < exposed.height(); ++j) {
    const int64_t screenY = exposed.top() + j;
    const int y = stretch ? static_cast<int>(screenY * h / displayed.height())
                          : static_cast<int>(screenY);
    // Unstretched, screen rows past the picture's bottom are left transparent.
    if (y < 0 || y >= h) continue;
    const RGBTriple* row = Row(source, y);
    auto* out = reinterpret_cast<QRgb*>(view.scanLine(j));
    for (int i = 0; i < exposed.width(); ++i) {
      const int x = columns[i];
      if (x < 0 || x >= w) continue;
      const RGBTriple& p = row[x];
      // A pixel of the transparent colour is skipped, so whatever lies under the pane shows
      // through.
      if (transparentColor && PackTriple(p) == *transparentColor) continue;
      out[i] = qRgb(p.red, p.green, p.blue);
    }
  }
  return view;
}
