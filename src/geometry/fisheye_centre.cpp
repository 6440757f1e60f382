// The fish-eye centre search. Each search box is smoothed with the 3 x 3
// box mask (nine weights 1/9 in single precision), thresholded on the grey
// (299 R + 587 G + 114 B) div 1000, passed through the edge mask (8 in the
// centre, -1 around) and framed black; the bright pixels left are the
// outline of the mark, whose mean position is the mark. The filters run on
// integer neighbourhood sums, which give exactly the bytes the general mask
// convolution gives, at a fraction of its cost: the search runs on every
// frame of a continuous grab.
#include "geometry/fisheye_centre.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/numbers.h"
#include "base/tick_counter.h"
#include "geometry/point_geometry.h"
#include "imaging/buffer_ops.h"
#include "imaging/buffer_ops.h"

namespace {

constexpr PackedColor kPurple = PackColor(128, 0, 128);

// The smoothed channel value of a neighbourhood sum S of nine bytes:
// Round(S x w) with w the single-precision 1/9. Every product and sum of
// the convolution is exact in double precision, so this is its value.
const std::array<uint8_t, 9 * 255 + 1>& SmoothedValues() {
  static const auto table = [] {
    std::array<uint8_t, 9 * 255 + 1> values{};
    const double weight = 1.0f / 9.0f;
    for (int sum = 0; sum <= 9 * 255; ++sum)
      values[sum] = static_cast<uint8_t>(std::min<int64_t>(255, Round(sum * weight)));
    return values;
  }();
  return table;
}

bool IsBright(uint32_t blue, uint32_t green, uint32_t red, uint32_t whiteFrom) {
  return 114u * blue + 587u * green + 299u * red >= whiteFrom;
}

// A square search box after the filters: 1 where the edge mask left a
// white pixel, 0 elsewhere (the frame of the box included).
class EdgeMap {
 public:
  EdgeMap(const PixelBuffer& image, QPoint origin, int size, int threshold)
      : size_(size), edge_(static_cast<size_t>(size) * size, 0) {
    if (size < 3) return;
    const PixelBuffer box = CropBuffer(image, origin.x(), origin.y(), origin.x() + size, origin.y() + size);
    Build(Threshold(box, (threshold + 1u) * 1000u));
  }

  int Size() const { return size_; }
  bool At(int x, int y) const {
    return x >= 0 && y >= 0 && x < size_ && y < size_ && edge_[static_cast<size_t>(y) * size_ + x];
  }

  // The mean position of the edge pixels in the square of |side| pixels at
  // |corner| (parts beyond the box count as black), relative to the corner.
  ColorRangeScan Centroid(QPoint corner, int side) const {
    int64_t sx = 0, sy = 0;
    int count = 0;
    const int x0 = std::max(0, corner.x()), x1 = std::min(size_, corner.x() + side);
    const int y0 = std::max(0, corner.y()), y1 = std::min(size_, corner.y() + side);
    for (int y = y0; y < y1; ++y) {
      const uint8_t* row = &edge_[static_cast<size_t>(y) * size_];
      for (int x = x0; x < x1; ++x)
        if (row[x]) {
          sx += x - corner.x();
          sy += y - corner.y();
          ++count;
        }
    }
    if (count == 0) return {};
    return {QPoint(static_cast<int>(Round(static_cast<double>(sx) / count)),
                   static_cast<int>(Round(static_cast<double>(sy) / count))),
            count};
  }

  // The square as the crop pane shows it: edge pixels white, all else black.
  PixelBuffer Picture(QPoint corner, int side) const {
    PixelBuffer picture = NewPixelBuffer(side, side);
    for (int y = 0; y < side; ++y) {
      RGBTriple* row = Row(picture, y);
      for (int x = 0; x < side; ++x) {
        const uint8_t v = At(corner.x() + x, corner.y() + y) ? 255 : 0;
        row[x] = RGBTriple{v, v, v};
      }
    }
    return picture;
  }

 private:
  // The thresholded box: the frame from the unsmoothed pixels (the box mask
  // leaves it as it is), the inside from the smoothed ones.
  std::vector<uint8_t> Threshold(const PixelBuffer& box, uint32_t whiteFrom) const {
    const int n = size_;
    std::vector<uint8_t> white(static_cast<size_t>(n) * n, 0);
    auto frame = [&](int x, int y) {
      const RGBTriple& p = Row(box, y)[x];
      white[static_cast<size_t>(y) * n + x] = IsBright(p.blue, p.green, p.red, whiteFrom);
    };
    for (int i = 0; i < n; ++i) {
      frame(i, 0);
      frame(i, n - 1);
      frame(0, i);
      frame(n - 1, i);
    }
    // Horizontal sums of three bytes per channel, three rows kept in turn.
    std::vector<uint16_t> sums(static_cast<size_t>(3) * 3 * n);
    auto rowSums = [&](int y) { return &sums[static_cast<size_t>(y % 3) * 3 * n]; };
    auto sumRow = [&](int y) {
      const uint8_t* p = box.constScanLine(y);
      uint16_t* s = rowSums(y);
      for (int i = 3; i < 3 * (n - 1); ++i) s[i] = static_cast<uint16_t>(p[i - 3] + p[i] + p[i + 3]);
    };
    const auto& smoothed = SmoothedValues();
    sumRow(0);
    sumRow(1);
    for (int y = 1; y < n - 1; ++y) {
      sumRow(y + 1);
      const uint16_t *a = rowSums(y - 1), *b = rowSums(y), *c = rowSums(y + 1);
      uint8_t* out = &white[static_cast<size_t>(y) * n];
      for (int x = 1; x < n - 1; ++x) {
        const int i = 3 * x;
        out[x] = IsBright(smoothed[a[i] + b[i] + c[i]], smoothed[a[i + 1] + b[i + 1] + c[i + 1]],
                          smoothed[a[i + 2] + b[i + 2] + c[i + 2]], whiteFrom);
      }
    }
    return white;
  }

  // The edge mask on a black-and-white box gives white exactly where a white
  // pixel has a black neighbour; the black frame drawn last clears the edge.
  void Build(const std::vector<uint8_t>& white) {
    const int n = size_;
    for (int y = 1; y < n - 1; ++y) {
      const uint8_t* up = &white[static_cast<size_t>(y - 1) * n];
      const uint8_t* mid = up + n;
      const uint8_t* down = mid + n;
      uint8_t* out = &edge_[static_cast<size_t>(y) * n];
      for (int x = 1; x < n - 1; ++x) {
        if (!mid[x]) continue;
        const int neighbours = up[x - 1] + up[x] + up[x + 1] + mid[x - 1] + mid[x + 1] + down[x - 1] + down[x] +
                               down[x + 1];
        out[x] = neighbours < 8;
      }
    }
  }

  int size_;
  std::vector<uint8_t> edge_;
};

// A probe point at |degrees| on the circle of radius r0 around the frame
// centre; the angle is held in single precision as radians.
QPoint ProbePoint(QPoint centre, double r0, double degrees) {
  const double phi = static_cast<float>(degrees * 0.017453292519943295);
  return centre + QPoint(static_cast<int>(Round(std::cos(phi) * r0)), static_cast<int>(Round(std::sin(phi) * r0)));
}

OverlayMark Box(QPoint c, int half, PackedColor colour, int width) {
  return {OverlayMark::Kind::Rectangle, c.x() - half, c.y() - half, c.x() + half, c.y() + half, colour, width};
}
OverlayMark Cross(QPoint c, int half, PackedColor colour, int width) {
  return {OverlayMark::Kind::Cross, c.x() - half, c.y() - half, c.x() + half, c.y() + half, colour, width};
}

QString Line(const char* format, int a, int b, int c) { return QString::asprintf(format, a, b, c); }

// The search of one mark around |probe|; false when there is none (the
// result then says why).
bool FindMark(const PixelBuffer& image, QPoint probe, const FishEyeParameters& p, ResultLog& log,
              FishEyeResult& result) {
  const int e = static_cast<int>(Round(image.height() * p.boxFraction));
  const int s = p.refineHalf;
  const QPoint origin = probe - QPoint(e, e);
  result.overlay.push_back(Box(probe, e, kPurple, 3));
  const EdgeMap map(image, origin, 2 * e, p.threshold);
  const ColorRangeScan first = map.Centroid(QPoint(0, 0), map.Size());
  if (first.count == 0) {
    if (e > 0) result.crop = map.Picture(QPoint(0, 0), map.Size());
    log.Append("cant't find center");
    return false;
  }
  const QPoint m = first.point;
  log.Append(Line("sub x:%d y:%d valie cnt:%d", m.x(), m.y(), first.count));
  const QPoint onImage = m + origin;
  result.overlay.push_back(Box(onImage, 4, kPurple, 1));
  const QPoint corner = m - QPoint(s, s);
  result.crop = map.Picture(corner, 2 * s);
  const int size = map.Size();
  if (!p.variantA && (m.x() - s < 0 || m.x() + s >= size || m.y() - s < 0 || m.y() + s >= size)) {
    result.overlay.push_back(Box(onImage, s, clRed, 1));
    return false;
  }
  result.overlay.push_back(Box(onImage, s, clYellow, 1));
  const ColorRangeScan second = map.Centroid(corner, 2 * s);
  if (second.count == 0) {
    log.Append("cant't find center");
    return false;
  }
  log.Append(Line("sub1 x:%d y:%d valie cnt:%d", second.point.x(), second.point.y(), second.count));
  const QPoint mark = second.point + corner + origin;
  log.Append(QString::asprintf("main1 x:%d y:%d ", mark.x(), mark.y()));
  result.overlay.push_back(Box(mark, 3, clYellow, 1));
  result.marks.push_back(mark);
  return true;
}

// The circle through the three marks, its marks and its log lines.
bool FitCircle(const FishEyeParameters& p, QPoint frameCentre, double startMs, ResultLog& log,
               FishEyeResult& result) {
  result.overlay.push_back(Cross(frameCentre, p.refineHalf, clGreen, 5));
  const std::vector<QPoint>& marks = result.marks;
  if (!CircleThrough3Points(marks[0], marks[1], marks[2], result.centre, result.radius)) {
    log.Append("the three marks lie on one line: no circle");
    return false;
  }
  const QPoint c = result.centre;
  const int r = RoundToPixel(result.radius);
  result.overlay.push_back({OverlayMark::Kind::Ellipse, c.x() - r, c.y() - r, c.x() + r, c.y() + r, clBlue, 1});
  const OverlayMark centreCross = Cross(c, RoundToPixel(result.radius / 3), clRed, 1);
  if (!p.variantA) result.overlay.push_back(centreCross);
  for (const QPoint& mark : marks) result.overlay.push_back(Cross(mark, 5, clRed, 1));
  if (p.variantA) result.overlay.push_back(centreCross);
  result.delta = c - frameCentre;
  log.Append(QString::asprintf("center[ x:%3d y:%3d ], r:%5.2f", c.x(), c.y(), result.radius));
  log.Append(QString::asprintf("delta[ x:%3d y:%3d ] ", result.delta.x(), result.delta.y()));
  log.Append(QString::asprintf("take %d mS", ElapsedMs(startMs)));
  return true;
}

}  // namespace

FishEyeParameters FishEyeSearchParameters() { return {80, 0.14, 30, 45, false}; }
FishEyeParameters FishEyeVariantAParameters() { return {100, 0.14, 40, 45, true}; }

FishEyeResult FindFishEyeCentre(const PixelBuffer& image, const FishEyeParameters& p, ResultLog& log) {
  const double start = TickMs();
  FishEyeResult result;
  const double r0 = image.height() / 2.2;
  const QPoint frameCentre(image.width() / 2, image.height() / 2);
  QPoint probe = ProbePoint(frameCentre, r0, p.angle);
  for (int i = 0; i < 3; ++i) {
    if (!FindMark(image, probe, p, log, result)) return result;
    if (p.variantA)
      probe = ProbePoint(frameCentre, r0, p.angle + 90 * (i + 1));
    else if (i == 0)
      probe.setX(2 * frameCentre.x() - probe.x());
    else
      probe.setY(2 * frameCentre.y() - probe.y());
  }
  result.ok = FitCircle(p, frameCentre, start, log, result);
  return result;
}
