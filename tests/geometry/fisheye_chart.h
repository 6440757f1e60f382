#pragma once

#include <QPoint>
#include <QSize>
#include <cstring>
#include <vector>

#include "imaging/pixel_buffer.h"

// A fish-eye chart: white discs of |radius| pixels at |dots| on a black
// frame of |size|. Each disc is symmetric about its centre pixel, so the
// mean position of its outline is that pixel.
inline PixelBuffer DotsChart(QSize size, const std::vector<QPoint>& dots, int radius = 8) {
  PixelBuffer chart = NewPixelBuffer(size.width(), size.height());
  for (int y = 0; y < chart.height(); ++y) std::memset(chart.scanLine(y), 0, 3 * static_cast<size_t>(chart.width()));
  for (const QPoint& dot : dots)
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx) {
        const int x = dot.x() + dx, y = dot.y() + dy;
        if (dx * dx + dy * dy <= radius * radius && x >= 0 && y >= 0 && x < chart.width() && y < chart.height())
          Row(chart, y)[x] = RGBTriple{255, 255, 255};
      }
  return chart;
}

// Three dots around |centre| at the lower right, lower left and upper left,
// |dx| and |dy| from it (on the circle of radius hypot(dx, dy)).
inline std::vector<QPoint> ThreeDots(QPoint centre, int dx, int dy) {
  return {centre + QPoint(dx, dy), centre + QPoint(-dx, dy), centre + QPoint(-dx, -dy)};
}
