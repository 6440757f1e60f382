#include "sharpness/target_location.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "base/numbers.h"
#include "base/tick_counter.h"
#include "colour/colour_report.h"
#include "imaging/buffer_ops.h"
#include "imaging/buffer_ops.h"

namespace {

// The gray of a pixel as the patch statistics take it: GrayValue through
// integers, the floating-point form only at an exact half.
inline int PatchGray(const RGBTriple& p) {
  const int t = 299 * p.red + 587 * p.green + 114 * p.blue;
  const int q = (t + 500) / 1000;
  if (q * 1000 - t == 500) return GrayValue(p.red, p.green, p.blue);
  return q;
}

enum { kRed, kGreen, kBlue, kGray, kChannels };

inline int ValueOf(const RGBTriple& p, int channel) {
  switch (channel) {
    case kRed: return p.red;
    case kGreen: return p.green;
    case kBlue: return p.blue;
    default: return PatchGray(p);
  }
}

// Scores the windows of one search pass as PatchSnrAbsDev would score
// copies of them, bit for bit, without copying: the value counts and the
// row sums of the current window are kept up to date as the window slides,
// so a move costs the strips that enter and leave, not the whole window.
// The sums are then added row by row from 1e-5, falling back to single
// pixels wherever the running sum crosses a power of two, which rounds as
// the pixel-by-pixel sum of the statistics does.
class WindowScorer {
 public:
  explicit WindowScorer(const PixelBuffer& source)
      : source_(source), rowSums_(static_cast<size_t>(source.height()) * kChannels) {}

  // The score of the window (clipped to the source): its luminance SNR when
  // at least 2 x 2 pixels remain and the channel averages lie within 20 %
  // of one another.
  std::optional<double> Score(QRect window) {
    MoveTo(window & source_.rect());
    if (rect_.width() < 2 || rect_.height() < 2) return std::nullopt;
    const double pixels = static_cast<double>(rect_.width()) * rect_.height();
    double average[kChannels];
    double snr = 0;
    for (int c = 0; c < kChannels; ++c) {
      const double sum = ChannelSum(c);
      average[c] = sum / pixels;
      double deviations = 0;
      for (int v = 0; v < 256; ++v)
        if (counts_[c][v] != 0) deviations += counts_[c][v] * std::fabs(average[c] - v);
      if (c == kGray) snr = 20 * std::log10(sum / std::max(1e-308, deviations));
    }
    const double largest = std::max({average[kRed], average[kGreen], average[kBlue]});
    const double smallest = std::min({average[kRed], average[kGreen], average[kBlue]});
    const float ratio = static_cast<float>(largest / std::max(0.001, smallest));
    if (!(ratio < 1.2)) return std::nullopt;
    return snr;
  }

 private:
  int64_t& RowSum(int y, int c) { return rowSums_[static_cast<size_t>(y) * kChannels + c]; }

  // Adds (sign 1) or removes (sign -1) the pixels of a rectangle.
  void Add(int x0, int x1, int y0, int y1, int sign) {
    for (int y = y0; y < y1; ++y) {
      const RGBTriple* row = Row(source_, y);
      int64_t sums[kChannels] = {};
      for (int x = x0; x < x1; ++x) {
        const RGBTriple p = row[x];
        const int values[kChannels] = {p.red, p.green, p.blue, PatchGray(p)};
        for (int c = 0; c < kChannels; ++c) {
          counts_[c][values[c]] += static_cast<uint32_t>(sign);
          sums[c] += values[c];
        }
      }
      for (int c = 0; c < kChannels; ++c) RowSum(y, c) += sign * sums[c];
    }
  }

  // The parts of [a0, a1) outside [b0, b1), passed to |f| as intervals.
  template <typename F>
  static void Outside(int a0, int a1, int b0, int b1, F f) {
    if (b1 <= a0 || a1 <= b0) {
      f(a0, a1);
      return;
    }
    if (a0 < b0) f(a0, b0);
    if (b1 < a1) f(b1, a1);
  }

  void MoveTo(QRect next) {
    if (next.isEmpty()) next = QRect();
    const QRect& now = rect_;
    if (!now.isEmpty() && !next.isEmpty() && now.top() == next.top() && now.bottom() == next.bottom()) {
      const int y0 = now.top(), y1 = now.bottom() + 1;
      Outside(now.left(), now.right() + 1, next.left(), next.right() + 1, [&](int a, int b) { Add(a, b, y0, y1, -1); });
      Outside(next.left(), next.right() + 1, now.left(), now.right() + 1, [&](int a, int b) { Add(a, b, y0, y1, 1); });
    } else if (!now.isEmpty() && !next.isEmpty() && now.left() == next.left() && now.right() == next.right()) {
      const int x0 = now.left(), x1 = now.right() + 1;
      Outside(now.top(), now.bottom() + 1, next.top(), next.bottom() + 1, [&](int a, int b) { Add(x0, x1, a, b, -1); });
      Outside(next.top(), next.bottom() + 1, now.top(), now.bottom() + 1, [&](int a, int b) {
        for (int y = a; y < b; ++y)
          for (int c = 0; c < kChannels; ++c) RowSum(y, c) = 0;
        Add(x0, x1, a, b, 1);
      });
    } else {
      std::memset(counts_, 0, sizeof counts_);
      if (!next.isEmpty()) {
        for (int y = next.top(); y <= next.bottom(); ++y)
          for (int c = 0; c < kChannels; ++c) RowSum(y, c) = 0;
        Add(next.left(), next.right() + 1, next.top(), next.bottom() + 1, 1);
      }
    }
    rect_ = next;
  }

  // The channel's sum over the window as a pixel-by-pixel 64-bit sum from
  // 1e-5 in row order gives it.
  double ChannelSum(int c) {
    double sum = 0.00001;
    for (int y = rect_.top(); y <= rect_.bottom(); ++y) {
      const double next = sum + static_cast<double>(static_cast<uint32_t>(RowSum(y, c)));
      if (std::ilogb(next) == std::ilogb(sum)) {
        sum = next;
        continue;
      }
      const RGBTriple* row = Row(source_, y);
      for (int x = rect_.left(); x <= rect_.right(); ++x) sum += ValueOf(row[x], c);
    }
    return sum;
  }

  const PixelBuffer& source_;
  std::vector<int64_t> rowSums_;
  uint32_t counts_[kChannels][256] = {};
  QRect rect_;
};

// The 25 corners of a pass in the order the window slides through them:
// rows top to bottom, every other row right to left.
std::vector<std::pair<int, int>> SnakeOrder() {
  std::vector<std::pair<int, int>> order;
  for (int i = 0; i < 5; ++i)
    for (int k = 0; k < 5; ++k) order.emplace_back(i, i % 2 == 0 ? k : 4 - k);
  return order;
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
  WindowScorer scorer(source);
  QPoint current(x, y);
  for (double l = 2.0;; l *= 1.5) {
    const int m = static_cast<int>(Round(w / l));
    if (m < 2) break;
    ++found.passes;
    const auto cornerAt = [&](int i, int j) { return QPoint(current.x() - 2 * m + j * m, current.y() - 2 * m + i * m); };
    std::optional<double> scores[5][5];
    for (const auto& [i, j] : SnakeOrder()) scores[i][j] = scorer.Score(QRect(cornerAt(i, j), found.size));
    // The first window of the lowest score, row by row, wins.
    QPoint best = current;
    double bestScore = 1000;
    for (int i = 0; i < 5; ++i) {
      for (int j = 0; j < 5; ++j) {
        if (scores[i][j] && bestScore > *scores[i][j]) {
          bestScore = *scores[i][j];
          best = cornerAt(i, j);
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

QuietWindow SearchIdenMark(const PixelBuffer& image, QRect cropArea, ResultLog& log) {
  QuietWindow found = FindQuietestWindow(image, cropArea.left(), cropArea.top(), cropArea.left() + cropArea.width(),
                                         cropArea.top() + cropArea.height(), log);
  if (!found.ok) return found;
  // The crop area moves to the corner the search chose, even where that
  // window reaches past the image (its pixels there are black).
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
