// Strokes are compared with drawn templates: both are scaled into the unit
// square, resampled to points at equal distances along the path, and the
// template with the smallest mean distance between corresponding points wins
// if it is close enough.
#include "imaging/stroke_gesture.h"

#include <QLineF>
#include <QPolygonF>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kSamples = 32;
// A stroke shorter than this (screen pixels), or whose narrow side is less
// than this share of its wide side, is no gesture.
constexpr double kMinimumLength = 40.0;
constexpr double kMinimumAspect = 0.2;
// The largest mean distance, in units of the scaled stroke, for a match.
constexpr double kMaximumDistance = 0.16;

using Path = QVector<QPointF>;

double PathLength(const Path& path) {
  double length = 0;
  for (qsizetype i = 1; i < path.size(); ++i) length += QLineF(path[i - 1], path[i]).length();
  return length;
}

// |count| points at equal distances along the path, its ends included.
Path Resample(const Path& path, int count) {
  const double step = PathLength(path) / (count - 1);
  Path result{path.front()};
  double carried = 0;  // path walked since the last sample
  for (qsizetype i = 1; i < path.size() && result.size() < count; ++i) {
    QPointF from = path[i - 1];
    double segment = QLineF(from, path[i]).length();
    while (carried + segment >= step && result.size() < count) {
      const double t = (step - carried) / segment;
      from = from + t * (path[i] - from);
      result << from;
      segment = QLineF(from, path[i]).length();
      carried = 0;
    }
    carried += segment;
  }
  while (result.size() < count) result << path.back();
  return result;
}

// The path scaled into the unit square, each axis on its own.
Path ScaledToUnitSquare(const Path& path) {
  const auto [minX, maxX] = std::minmax_element(path.begin(), path.end(), [](auto a, auto b) { return a.x() < b.x(); });
  const auto [minY, maxY] = std::minmax_element(path.begin(), path.end(), [](auto a, auto b) { return a.y() < b.y(); });
  const QPointF origin(minX->x(), minY->y());
  const double w = maxX->x() - minX->x();
  const double h = maxY->y() - minY->y();
  Path result;
  for (const QPointF& p : path) result << QPointF((p.x() - origin.x()) / w, (p.y() - origin.y()) / h);
  return result;
}

Path Polyline(std::initializer_list<QPointF> corners) { return Path(corners); }

// A half circle from the top to the bottom of the unit square, bulging to
// the left (|direction| -1) or to the right (+1).
Path HalfCircle(int direction) {
  Path path;
  for (int i = 0; i <= 64; ++i) {
    const double t = std::numbers::pi * i / 64;
    const double bulge = std::sin(t);
    path << QPointF(direction < 0 ? 1 - bulge : bulge, 0.5 - 0.5 * std::cos(t));
  }
  return path;
}

struct Template {
  StrokeGesture gesture;
  Path path;
};

Path Reversed(Path path) {
  std::reverse(path.begin(), path.end());
  return path;
}

std::vector<Template> Templates() {
  const Path up = Polyline({{0, 1}, {0.5, 0}, {1, 1}});
  const Path down = Polyline({{0, 0}, {0.5, 1}, {1, 0}});
  const Path left = Polyline({{1, 0}, {0, 0.5}, {1, 1}});
  const Path right = Polyline({{0, 0}, {1, 0.5}, {0, 1}});
  std::vector<Template> templates = {
      {StrokeGesture::SemiCircleLeft, HalfCircle(-1)},
      {StrokeGesture::SemiCircleRight, HalfCircle(1)},
      {StrokeGesture::ChevronUp, up},
      {StrokeGesture::ChevronUp, Reversed(up)},
      {StrokeGesture::ChevronDown, down},
      {StrokeGesture::ChevronDown, Reversed(down)},
      {StrokeGesture::ChevronLeft, left},
      {StrokeGesture::ChevronLeft, Reversed(left)},
      {StrokeGesture::ChevronRight, right},
      {StrokeGesture::ChevronRight, Reversed(right)},
      {StrokeGesture::LeftDown, Polyline({{1, 0}, {0, 0}, {0, 1}})},
      {StrokeGesture::RightDown, Polyline({{0, 0}, {1, 0}, {1, 1}})},
  };
  for (Template& t : templates) t.path = Resample(t.path, kSamples);
  return templates;
}

double MeanDistance(const Path& a, const Path& b) {
  double sum = 0;
  for (int i = 0; i < kSamples; ++i) sum += QLineF(a[i], b[i]).length();
  return sum / kSamples;
}

}  // namespace

QString GestureIdentifier(StrokeGesture gesture) {
  switch (gesture) {
    case StrokeGesture::SemiCircleLeft: return QStringLiteral("sgiSemiCircleLeft");
    case StrokeGesture::SemiCircleRight: return QStringLiteral("sgiSemiCircleRight");
    case StrokeGesture::ChevronUp: return QStringLiteral("sgiChevronUp");
    case StrokeGesture::ChevronDown: return QStringLiteral("sgiChevronDown");
    case StrokeGesture::ChevronLeft: return QStringLiteral("sgiChevronLeft");
    case StrokeGesture::ChevronRight: return QStringLiteral("sgiChevronRight");
    case StrokeGesture::LeftDown: return QStringLiteral("sgiLeftDown");
    case StrokeGesture::RightDown: return QStringLiteral("sgiRightDown");
  }
  return {};
}

std::optional<StrokeGesture> RecognizeStroke(const QVector<QPointF>& points,
                                             const std::vector<StrokeGesture>& candidates) {
  if (points.size() < 2 || PathLength(points) < kMinimumLength) return std::nullopt;
  const QRectF bounds = QPolygonF(points).boundingRect();
  const double narrow = std::min(bounds.width(), bounds.height());
  if (narrow < kMinimumAspect * std::max(bounds.width(), bounds.height())) return std::nullopt;

  const Path stroke = Resample(ScaledToUnitSquare(points), kSamples);
  static const std::vector<Template> templates = Templates();
  std::optional<StrokeGesture> best;
  double bestDistance = kMaximumDistance;
  for (const Template& t : templates) {
    if (std::find(candidates.begin(), candidates.end(), t.gesture) == candidates.end()) continue;
    const double distance = MeanDistance(stroke, t.path);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = t.gesture;
    }
  }
  return best;
}
