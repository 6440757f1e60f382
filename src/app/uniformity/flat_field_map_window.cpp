/*
 * Paints the false-colour map of a flat-field result and shows it in a secondary window, with a
 * label giving the colour scale. ShadingCells makes one pixel per cell of relative luminance.
 * FlatFieldMapPicture stretches those pixels over the part of the frame the cells cover, then adds
 * the colour-shading zones and the centre cross. The window's ShowResult sizes the picture from
 * the frame's aspect and writes the scale's range.
 */
#include "app/uniformity/flat_field_map_window.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "base/numbers.h"

namespace {

// The map's width on screen; its height follows the frame's aspect.
constexpr int kMapWidth = 720;

// Blue (hue 240) at the lowest level of the map, red (hue 0) at the highest.
QColor FalseColour(double level, double low, double high) {
  // t runs from 0 to 1 as the level goes from low to high, so the hue runs from 240 (blue) down to
  // 0 (red). With low 0.8 and high 1.0, a level of 0.9 gives t 0.5 and hue 120, which is green. A
  // map with no spread (high == low) is all red.
  const double t = high > low ? std::clamp((level - low) / (high - low), 0.0, 1.0) : 1.0;
  return QColor::fromHsvF(static_cast<float>((1 - t) * 240.0 / 360.0), 1.0f, 1.0f);
}

QImage ShadingCells(const ShadingMap& map) {
  // At least 1 x 1 so the image is never null; an empty map stays black.
  QImage cells(std::max(1, map.columns), std::max(1, map.rows), QImage::Format_RGB32);
  cells.fill(Qt::black);
  if (map.relative.empty()) return cells;
  const auto [low, high] = std::minmax_element(map.relative.begin(), map.relative.end());
  // The levels are stored row by row, with one value per column in each row.
  for (int r = 0; r < map.rows; ++r)
    for (int c = 0; c < map.columns; ++c)
      cells.setPixelColor(c, r, FalseColour(map.relative[static_cast<size_t>(r) * map.columns + c], *low, *high));
  return cells;
}

void DrawZones(QPainter& painter, const ColourShading& zones, QSize size) {
  painter.setPen(QPen(Qt::white, 1));
  for (int r = 0; r < zones.rows; ++r)
    for (int c = 0; c < zones.columns; ++c) {
      // Both edges of each zone are taken as i * size / count, so the zones tile without gaps. For
      // example, 720 pixels in 7 columns give the edges 0, 102, 205, 308, 411, 514, 617 and 720.
      const QRect zone(c * size.width() / zones.columns, r * size.height() / zones.rows,
                       (c + 1) * size.width() / zones.columns - c * size.width() / zones.columns,
                       (r + 1) * size.height() / zones.rows - r * size.height() / zones.rows);
      // Shrunk by one so the 1-pixel outline stays inside its zone.
      painter.drawRect(zone.adjusted(0, 0, -1, -1));
      const size_t k = static_cast<size_t>(r) * zones.columns + c;
      painter.drawText(zone, Qt::AlignCenter,
                       Fmt("R/G %4.3f\nB/G %4.3f", zones.redToGreen[k], zones.blueToGreen[k]));
    }
}

}  // namespace

QImage FlatFieldMapPicture(const FlatFieldResult& result, QSize size) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(Qt::black);
  QPainter painter(&picture);
  const ShadingMap& map = result.map;
  // The cells cover the frame up to the last whole cell.
  const QSizeF covered(map.columns * map.cellSize * size.width() / double(std::max(1, result.width)),
                       map.rows * map.cellSize * size.height() / double(std::max(1, result.height)));
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The cells can fill less than the picture. For example, 39 cells of 100 pixels in a 4000-pixel
  // frame cover 702 of the 720 picture pixels, and the rest stays black. Smooth scaling blends
  // neighbouring cells.
  painter.drawImage(QRectF(QPointF(0, 0), covered), ShadingCells(map));
  QFont font = painter.font();
  // The zone text scales with the picture: a picture 540 pixels high gives 13-pixel text.
  font.setPixelSize(std::max(8, size.height() / 40));
  painter.setFont(font);
  if (result.colourShading) DrawZones(painter, *result.colourShading, size);
  if (result.opticalCentre) {
    const QPointF centre(result.opticalCentre->x * size.width() / result.width,
                         result.opticalCentre->y * size.height() / result.height);
    // The centre is placed by the frame-to-picture ratio and marked with a black cross 24 pixels
    // across.
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(centre - QPointF(12, 0), centre + QPointF(12, 0));
    painter.drawLine(centre - QPointF(0, 12), centre + QPointF(0, 12));
  }
  return picture;
}

// Qt::Window makes this a top-level window owned by the main window.
TForm_flat_field_map::TForm_flat_field_map(QWidget* mainWindow) : QWidget(mainWindow, Qt::Window) {
  setObjectName("Form_flat_field_map");
  setWindowTitle("Flat field map");
  auto* layout = new QVBoxLayout(this);
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  layout->addWidget(Image1);
  layout->addWidget(Label1);
}

void TForm_flat_field_map::ShowResult(const FlatFieldResult& result) {
  // The frame's aspect sets the height: a 4000 x 3000 frame gives a 720 x 540 picture. The inner
  // max keeps the division from using a zero width.
  const int height = std::max(1, kMapWidth * result.height / std::max(1, result.width));
  Image1->setPixmap(QPixmap::fromImage(FlatFieldMapPicture(result, QSize(kMapWidth, height))));
  const std::vector<double>& levels = result.map.relative;
  if (levels.empty()) {
    Label1->setText("Luminance: no whole cell to show");
    return;
  }
  // The label spans the same low and high that set the colours, so blue and red read as these
  // values.
  const auto [low, high] = std::minmax_element(levels.begin(), levels.end());
  Label1->setText(Fmt("Luminance / centre box: blue %4.3f ... red %4.3f; zones: R/G and B/G", *low, *high));
}
