#include "sharpness/target_location.h"

#include <algorithm>
#include <cstdlib>

#include "base/numbers.h"
#include "base/tick_counter.h"
#include "colour/colour_commands.h"
#include "colour/patch_stats.h"
#include "imaging/buffer_ops.h"
#include "imaging/pane_ops.h"

namespace {

// The score of one window: its luminance SNR, when the window holds at
// least 2 x 2 pixels of the source and its channel averages lie within 20 %
// of one another.
std::optional<double> NeutralWindowSnr(const PixelBuffer& source, QRect window) {
  const QRect inside = window & source.rect();
  if (inside.width() < 2 || inside.height() < 2) return std::nullopt;
  const PixelBuffer patch =
      CropBuffer(source, inside.left(), inside.top(), inside.right() + 1, inside.bottom() + 1);
  TRGBGray_double snr;
  TRGBGray_double average;
  if (!PatchSnrAbsDev(patch, snr, average)) return std::nullopt;
  const double largest = std::max({average.R, average.G, average.B});
  const double smallest = std::min({average.R, average.G, average.B});
  const float ratio = static_cast<float>(largest / std::max(0.001, smallest));
  if (!(ratio < 1.2)) return std::nullopt;
  return snr.L;
}

// The window at |corner| copied from the source, clipped to it.
PixelBuffer CopyWindow(const PixelBuffer& source, QPoint corner, QSize size) {
  const QRect inside = QRect(corner, size) & source.rect();
  if (inside.isEmpty()) return PixelBuffer();
  return CropBuffer(source, inside.left(), inside.top(), inside.right() + 1, inside.bottom() + 1);
}

}  // namespace

EdgeMap MarkEdgeMap(const PixelBuffer& source, int threshold, int x0, int y0, int x1, int y1) {
  EdgeMap map;
  map.crop = CropBuffer(source, x0, y0, x1, y1);
  if (map.crop.isNull()) return map;
  int max = 0, min = 0, ms = 0;
  GrayScaleBuffer(map.crop, max, min, ms);
  const int w = map.crop.width();
  const int h = map.crop.height();
  map.mask = NewPixelBuffer(w, h);
  map.mask.fill(Qt::white);
  const auto grey = [](const RGBTriple& p) { return (30 * p.red + 59 * p.green + 11 * p.blue) / 100; };
  for (int r = 0; r + 1 < h; r += 2) {
    const RGBTriple* row = Row(map.crop, r);
    const RGBTriple* below = Row(map.crop, r + 1);
    RGBTriple* marks = Row(map.mask, r);
    for (int i = 0; i + 1 < w; i += 2) {
      const int g = grey(row[i]);
      const int d = std::max(std::abs(g - grey(row[i + 1])), std::abs(g - grey(below[i])));
      map.largestStep = std::max(map.largestStep, d);
      if (d > threshold) {
        const auto level = static_cast<uint8_t>(255 - d);
        marks[i] = RGBTriple{level, level, level};
        ++map.count;
      }
    }
  }
  return map;
}

QuietWindow FindQuietestWindow(const PixelBuffer& source, int x, int y, int x1, int y1, ResultLog& log) {
  const int w = x1 - x;
  const int h = y1 - y;
  log.Append(Fmt("x:%3d y:%3d w:%3d h:%3d", x, y, w, h));
  QuietWindow found;
  found.size = QSize(w, h);
  if (w < 2 || h < 2) {
    log.Append(kArrayTooSmall);
    return found;
  }
  QPoint current(x, y);
  for (double l = 2.0;; l *= 1.5) {
    const int m = static_cast<int>(Round(w / l));
    if (m < 2) break;
    ++found.passes;
    QPoint best = current;
    double bestScore = 1000;
    for (int i = 0; i < 5; ++i) {
      for (int j = 0; j < 5; ++j) {
        const QPoint corner(current.x() - 2 * m + j * m, current.y() - 2 * m + i * m);
        const std::optional<double> snr = NeutralWindowSnr(source, QRect(corner, found.size));
        if (snr && bestScore > *snr) {
          bestScore = *snr;
          best = corner;
        }
      }
    }
    current = best;
  }
  found.ok = true;
  found.corner = current;
  found.centre = current + QPoint(w / 2, h / 2);
  found.window = CopyWindow(source, current, found.size);
  return found;
}

SfrBoxCenter FindSfrBoxCenter(const PixelBuffer& source, int threshold, int x0, int y0, int x1, int y1,
                              ResultLog& log) {
  SfrBoxCenter box;
  log.Append(Fmt("org area:x0:%3d y0:%3d x1:%3d y1:%3d", x0, y0, x1, y1));
  box.map = MarkEdgeMap(source, threshold, x0, y0, x1, y1);
  const int a = box.map.mask.width() / 3;
  const int b = box.map.mask.height() / 3;
  box.search = FindQuietestWindow(box.map.mask, a, b, 2 * a, 2 * b, log);
  if (!box.search.ok) return box;
  log.Append(Fmt("Small area center: %3d %3d", box.search.centre.x(), box.search.centre.y()));
  box.result = QPoint(x0, y0) + box.search.centre;
  log.Append(Fmt("result: %3d %3d", box.result.x(), box.result.y()));
  box.ok = true;
  return box;
}

QPoint ClampCropCorner(QPoint corner, QSize size, QSize imageSize) {
  const int x = std::max(0, std::min(corner.x(), imageSize.width() - size.width()));
  const int y = std::max(0, std::min(corner.y(), imageSize.height() - size.height()));
  return QPoint(x, y);
}

QuietWindow SearchIdenMark(const PixelBuffer& image, QRect cropArea, ResultLog& log) {
  QuietWindow found = FindQuietestWindow(image, cropArea.left(), cropArea.top(), cropArea.left() + cropArea.width(),
                                         cropArea.top() + cropArea.height(), log);
  if (!found.ok) return found;
  // The chosen window may reach past the image; the crop area stays inside.
  found.corner = ClampCropCorner(found.corner, found.size, image.size());
  found.centre = found.corner + QPoint(found.size.width() / 2, found.size.height() / 2);
  found.window = CopyWindow(image, found.corner, found.size);
  log.Append(Fmt("left-top[%3d %3d]", found.corner.x(), found.corner.y()));
  log.Append(Fmt("center  [%3d %3d]", found.centre.x(), found.centre.y()));
  return found;
}

PeakEdges FindPeakEdges(const PixelBuffer& image, int thresholdR, int thresholdG, int thresholdB,
                        PixelBuffer* mask) {
  const double start = TickMs();
  PeakEdges peaks;
  const int w = image.width();
  const int h = image.height();
  int64_t sx = 0, sy = 0, sv = 0;
  for (int r = 0; r + 1 < h; ++r) {
    const RGBTriple* row = Row(image, r);
    const RGBTriple* below = Row(image, r + 1);
    RGBTriple* marks = mask ? Row(*mask, r) : nullptr;
    for (int i = 0; i + 1 < w; ++i) {
      const RGBTriple p = row[i];
      const auto step = [](int v, int right, int down) { return std::max(std::abs(v - right), std::abs(v - down)); };
      const int dR = step(p.red, row[i + 1].red, below[i].red);
      const int dG = step(p.green, row[i + 1].green, below[i].green);
      const int dB = step(p.blue, row[i + 1].blue, below[i].blue);
      peaks.largestRedStep = std::max(peaks.largestRedStep, dR);
      if (dR > thresholdR || dG > thresholdG || dB > thresholdB) {
        if (marks) marks[i] = UnpackTriple(clYellow);
        ++peaks.count;
        const int v = dR + dG + dB;
        sx += int64_t{v} * i;
        sy += int64_t{v} * r;
        sv += v;
      }
    }
  }
  if (sv >= 1) {
    peaks.centroid = QPointF(static_cast<double>(sx) / static_cast<double>(sv) - 1,
                             static_cast<double>(sy) / static_cast<double>(sv) - 1);
  }
  peaks.milliseconds = ElapsedMs(start);
  return peaks;
}

void LogPeakEdges(const PeakEdges& peaks, int thresholdR, int thresholdG, int thresholdB, ResultLog& log) {
  const QString counts = Fmt("Delta T=%d ms, Peak Count=%d, Max Delta=%d", peaks.milliseconds, peaks.count,
                             peaks.largestRedStep);
  if (!peaks.centroid) {
    log.Append(counts);
    log.Append(Fmt("No step exceeded the thresholds R:%d G:%d B:%d", thresholdR, thresholdG, thresholdB));
    return;
  }
  const QPointF c = *peaks.centroid;
  log.Append(Fmt("Sum X:%3.2f Y:%3.2f", c.x(), c.y()));
  log.Append(counts);
  log.Append(Fmt("Centroid Pos X:%3.1f Y:%3.1f", c.x(), c.y()));
}

std::optional<QPoint> PeakCentroidPixel(const PeakEdges& peaks, QSize size) {
  if (!peaks.centroid) return std::nullopt;
  const QPointF c = *peaks.centroid;
  if (c.x() < 0 || c.x() >= size.width() || c.y() < 0 || c.y() >= size.height()) return std::nullopt;
  // Round(x) of a point just below the border may reach the border itself.
  const int x = std::min(static_cast<int>(Round(c.x())), size.width() - 1);
  const int y = std::min(static_cast<int>(Round(c.y())), size.height() - 1);
  return QPoint(x, y);
}
