/*
 * Measures a picture of an evenly lit field and turns the figures into result-log lines.
 * MeasureFlatField reads the picture once into FieldPlanes and then works from those planes: it
 * takes the shading from luminance boxes and the half-size luminance plane, the colour shading
 * from the zone means, and the optical centre from a quadratic fitted to the cell greens. It then
 * adds the stuck pixels, the shading map and the blemishes. A picture that is too small, or that
 * has a black centre box or zone, stops the measurement early with only a failure set.
 * ReportFlatField prints a result in a fixed order, and the limit verdicts are filled in elsewhere
 * before it runs.
 */
#include "uniformity/flat_field.h"

#include <algorithm>
#include <cmath>

#include "base/numbers.h"
#include "uniformity/blemishes.h"
#include "uniformity/field_planes.h"
#include "uniformity/stuck_pixels.h"
#include "uniformity/surface_fit.h"

namespace {

// The smallest picture measured: a corner box (a tenth of a side) must hold
// two pixels across, and the quartic fit (15 terms) twice as many cells of
// 4 pixels.
constexpr int kMinSide = 24;
// The colour-shading grid: zones of about one ninth of the width and one
// seventh of the height, the centre zone in the middle.
constexpr int kZoneColumns = 9;
constexpr int kZoneRows = 7;
// About forty cells across the shorter side for the surface fits: enough to
// follow a quartic, few enough for a blemish to be one outlier among many.
constexpr int kCellsAcrossShortSide = 40;
constexpr int kMinCellSize = 4;
// Points of each diagonal falloff profile, corner to corner.
constexpr int kDiagonalPoints = 11;
// A field whose fitted green falls by less than this from its peak to the
// farthest corner has no optical centre worth the name (an even field).
constexpr double kMinFalloff = 0.01;
// The log lists at most this many stuck pixels; the count covers all.
constexpr int kMaxListedDefects = 100;

// Averages Luma over a w x h box whose top-left pixel is (left, top); the callers keep the box
// inside the frame, and kMinSide makes w and h at least 2.
double BoxMean(const PixelBuffer& field, int left, int top, int w, int h) {
  double sum = 0;
  for (int y = top; y < top + h; ++y) {
    const RGBTriple* row = Row(field, y);
    for (int x = left; x < left + w; ++x) sum += Luma(row[x]);
  }
  return sum / (static_cast<double>(w) * h);
}

// The mean of |half| in a small box around the pixel (x, y), relative to
// |centre|.
double ProfilePoint(const FloatPlane& half, double x, double y, double centre) {
  // The averaging box reaches a fortieth of the half plane's shorter side each way; for 1920 x
  // 1080 the half plane is 960 x 540, so reach is 13 and the box is 27 x 27 half-pixels, or about
  // 54 pixels across.
  const int reach = std::max(1, std::min(half.width, half.height) / 40);
  // Each half-plane value covers a 2 x 2 block, so a pixel coordinate is halved; the clamp keeps
  // the far corner (x = width) on the last block.
  const int cx = std::clamp(static_cast<int>(x / 2), 0, half.width - 1);
  const int cy = std::clamp(static_cast<int>(y / 2), 0, half.height - 1);
  double sum = 0;
  int count = 0;
  for (int j = std::max(0, cy - reach); j <= std::min(half.height - 1, cy + reach); ++j)
    for (int i = std::max(0, cx - reach); i <= std::min(half.width - 1, cx + reach); ++i, ++count)
      sum += half.At(i, j);
  // The clamped centre keeps at least one value in the box, so count is never zero.
  return sum / count / centre;
}

ShadingFigures MeasureShading(const PixelBuffer& field, const FloatPlane& half) {
  const int width = field.width(), height = field.height();
  // For 1920 x 1080 the boxes are 192 x 108, and the centre box starts at (864, 486).
  const int w = width / 10, h = height / 10;
  ShadingFigures s;
  s.centreBox = BoxMean(field, width / 2 - w / 2, height / 2 - h / 2, w, h);
  // With a black centre no ratio can be taken; MeasureFlatField checks centreBox and reports
  // DarkCentre.
  if (s.centreBox <= 0) return s;
  // Listed in Corner order (top left, top right, bottom right, bottom left), so cornerRatios can
  // be indexed by kTopLeft and the rest.
  const QPoint corners[4] = {{0, 0}, {width - w, 0}, {width - w, height - h}, {0, height - h}};
  for (int c = 0; c < 4; ++c) s.cornerRatios[c] = BoxMean(field, corners[c].x(), corners[c].y(), w, h) / s.centreBox;
  s.minCornerRatio = *std::min_element(s.cornerRatios.begin(), s.cornerRatios.end());
  for (int k = 0; k < kDiagonalPoints; ++k) {
    // With 11 points t steps by 0.1 from 0 to 1, so the first point sits on one corner and the
    // last on the opposite one.
    const double t = static_cast<double>(k) / (kDiagonalPoints - 1);
    s.diagonalDown.push_back(ProfilePoint(half, t * width, t * height, s.centreBox));
    // This profile starts at the top-right corner (x = width) and ends at the bottom-left one.
    s.diagonalUp.push_back(ProfilePoint(half, (1 - t) * width, t * height, s.centreBox));
  }
  return s;
}

std::optional<ColourShading> MeasureColourShading(const FieldPlanes& planes) {
  ColourShading shading;
  shading.columns = planes.zoneColumns;
  shading.rows = planes.zoneRows;
  for (size_t z = 0; z < planes.zoneGreen.size(); ++z) {
    // A zone with no green has no ratio, so the whole colour shading is dropped and the caller
    // reports DarkCentre.
    if (planes.zoneGreen[z] <= 0) return std::nullopt;
    shading.redToGreen.push_back(planes.zoneRed[z] / planes.zoneGreen[z]);
    shading.blueToGreen.push_back(planes.zoneBlue[z] / planes.zoneGreen[z]);
  }
  // The index of the middle zone, row by row: for 9 x 7 zones it is 3 * 9 + 4 = 31.
  const size_t centre = static_cast<size_t>(planes.zoneRows / 2) * planes.zoneColumns + planes.zoneColumns / 2;
  const auto largestDeviation = [&](const std::vector<double>& ratios) {
    double largest = 0;
    for (double r : ratios)
      if (ratios[centre] > 0) largest = std::max(largest, 100 * std::abs(r / ratios[centre] - 1));
    return largest;
  };
  shading.maxRedDeviation = largestDeviation(shading.redToGreen);
  shading.maxBlueDeviation = largestDeviation(shading.blueToGreen);
  return shading;
}

std::vector<SurfaceSample> CellSamples(const FieldPlanes& planes, const std::vector<double>& levels) {
  std::vector<SurfaceSample> samples;
  for (int r = 0; r < planes.cellRows; ++r)
    for (int c = 0; c < planes.cellColumns; ++c)
      samples.push_back({(c + 0.5) * planes.cellSize, (r + 0.5) * planes.cellSize,
                         levels[static_cast<size_t>(r) * planes.cellColumns + c]});
  return samples;
}

// The optical centre is the peak of a quadratic fitted to green: a lens
// falls off about evenly in every direction from it.
std::optional<PolynomialSurface> FitGreen(const FieldPlanes& planes, int width, int height) {
  // Positions are measured from the frame centre in units of half the longer side, so every cell
  // lies within about -1 to 1.
  return FitSurface(CellSamples(planes, planes.cellGreen), 2, QPointF(width / 2.0, height / 2.0),
                    std::max(width, height) / 2.0);
}

// The peak of the surface fitted to green, or why there is none.
void LocateOpticalCentre(const FieldPlanes& planes, int width, int height, FlatFieldResult& result) {
  const std::optional<PolynomialSurface> green = FitGreen(planes, width, height);
  const std::optional<QPointF> peak = green ? green->QuadraticPeak() : std::nullopt;
  if (!peak) {
    result.noOpticalCentre = "the field does not fall off from a peak";
    return;
  }
  // A peak outside the frame is reported as no centre, even though the quadratic has one.
  if (peak->x() < 0 || peak->y() < 0 || peak->x() > width || peak->y() > height) {
    result.noOpticalCentre = "the peak of the field lies outside the frame";
    return;
  }
  const double top = green->At(peak->x(), peak->y());
  double lowest = top;
  for (QPointF corner : {QPointF(0, 0), QPointF(width, 0), QPointF(width, height), QPointF(0, height)})
    lowest = std::min(lowest, green->At(corner.x(), corner.y()));
  // For example, with a fitted peak of 200 the lowest corner must be 198 or less; a field that
  // falls off less than that gets no centre.
  if (top <= 0 || top - lowest < kMinFalloff * top) {
    result.noOpticalCentre = "the field falls off by less than 1 % toward the corners";
    return;
  }
  // dx and dy are signed: a positive dx puts the peak right of W/2.
  result.opticalCentre = OpticalCentre{peak->x(), peak->y(), peak->x() - width / 2.0, peak->y() - height / 2.0};
}

ShadingMap MapOf(const FieldPlanes& planes, double centreBox) {
  ShadingMap map{planes.cellColumns, planes.cellRows, planes.cellSize, {}};
  // MeasureFlatField only calls this after it has checked that centreBox is positive.
  for (double level : planes.cellLuma) map.relative.push_back(level / centreBox);
  return map;
}

int CellSizeFor(int width, int height) {
  // The cell size is rounded down to an even number: a shorter side of 1080 gives 1080 / 40 = 27,
  // then 26, while a side of 24 gives 0 and so the floor of 4.
  return std::max(kMinCellSize, std::min(width, height) / kCellsAcrossShortSide / 2 * 2);
}

}  // namespace

QString FlatFieldFailureText(FlatFieldFailure failure) {
  switch (failure) {
    // Both %1 take kMinSide, giving a square size.
    case FlatFieldFailure::TooSmall: return QString("the picture is smaller than %1 x %1 pixels").arg(kMinSide);
    case FlatFieldFailure::DarkCentre: return "the centre box or a colour zone is black";
  }
  return {};
}

QString DefectKindName(DefectKind kind) { return kind == DefectKind::Hot ? "hot" : "dead"; }

bool FlatFieldResult::Pass() const {
  // all_of holds on an empty list, so with no limits set Pass equals Ok.
  return Ok() && std::all_of(verdicts.begin(), verdicts.end(), [](const LimitVerdict& v) { return v.pass; });
}

FlatFieldResult MeasureFlatField(const PixelBuffer& field) {
  FlatFieldResult result;
  result.width = field.width();
  result.height = field.height();
  if (field.width() < kMinSide || field.height() < kMinSide) {
    result.failure = FlatFieldFailure::TooSmall;
    return result;
  }
  // The planes are read in one pass; every later step except the corner boxes and the stuck-pixel
  // search works from them.
  FieldPlanes planes = ReadFieldPlanes(field, kZoneColumns, kZoneRows, CellSizeFor(field.width(), field.height()));
  const ShadingFigures shading = MeasureShading(field, planes.halfLuma);
  result.colourShading = MeasureColourShading(planes);
  // The colour shading is dropped on failure, so a failed result holds no figures beside its size.
  if (shading.centreBox <= 0 || !result.colourShading) {
    result.colourShading.reset();
    result.failure = FlatFieldFailure::DarkCentre;
    return result;
  }
  result.shading = shading;
  LocateOpticalCentre(planes, field.width(), field.height(), result);
  // Stuck pixels come before blemishes because FindBlemishes takes them as input.
  result.stuckPixels = FindStuckPixels(field);
  result.map = MapOf(planes, shading.centreBox);
  // halfLuma is moved away here, so this must stay the last use of it: MeasureShading and MapOf
  // both run before this call.
  result.blemishes = FindBlemishes(field, std::move(planes.halfLuma), planes.cellSize, result.stuckPixels);
  return result;
}

// ---------------------------------------------------------------- the command

namespace {

QString Ratios(const std::vector<double>& values) {
  QStringList parts;
  // Each ratio is printed with three decimals, separated by single spaces.
  for (double v : values) parts << Fmt("%4.3f", v);
  return parts.join(' ');
}

void ReportShading(const ShadingFigures& s, int width, int height, ResultLog& log) {
  log.Append(Fmt("Centre box (%dx%d): Y %5.2f", width / 10, height / 10, s.centreBox));
  const std::array<double, 4>& r = s.cornerRatios;
  log.Append(Fmt("Corner ratio TL %4.3f  TR %4.3f  BR %4.3f  BL %4.3f  min %4.3f", r[kTopLeft], r[kTopRight],
                 r[kBottomRight], r[kBottomLeft], s.minCornerRatio));
  log.Append("Falloff TL-BR: " + Ratios(s.diagonalDown));
  log.Append("Falloff TR-BL: " + Ratios(s.diagonalUp));
}

void ReportOpticalCentre(const FlatFieldResult& result, ResultLog& log) {
  if (!result.opticalCentre) {
    log.Append("Optical centre: not found, " + result.noOpticalCentre);
    return;
  }
  const OpticalCentre& c = *result.opticalCentre;
  log.Append(Fmt("Optical centre: x %5.1f y %5.1f, offset dx %+5.1f dy %+5.1f pixels", c.x, c.y, c.dx, c.dy));
}

void ReportDefects(const FlatFieldResult& result, ResultLog& log) {
  log.Append(Fmt("Stuck pixels: %d", static_cast<int>(result.stuckPixels.size())));
  // Only the first kMaxListedDefects stuck pixels are listed; with 130 found, 100 lines follow and
  // then "... and 30 more".
  for (size_t k = 0; k < result.stuckPixels.size() && k < kMaxListedDefects; ++k) {
    const StuckPixel& p = result.stuckPixels[k];
    log.Append(Fmt("  %s pixel at (%d, %d)", DefectKindName(p.kind).toLatin1().constData(), p.x, p.y));
  }
  if (result.stuckPixels.size() > kMaxListedDefects)
    log.Append(Fmt("  ... and %d more", static_cast<int>(result.stuckPixels.size()) - kMaxListedDefects));
  log.Append(Fmt("Blemishes: %d", static_cast<int>(result.blemishes.size())));
  for (const Blemish& b : result.blemishes)
    log.Append(Fmt("  %s at (%5.1f, %5.1f), diameter %4.1f px, contrast %4.2f %%", b.dark ? "dark" : "bright", b.x,
                   b.y, b.diameter, b.contrast));
}

void ReportLimits(const FlatFieldResult& result, ResultLog& log) {
  if (result.verdicts.empty()) {
    log.Append("Limits: none set");
    return;
  }
  for (const LimitVerdict& v : result.verdicts) log.Append(v.line);
  // The overall PASS/FAIL line appears only when at least one limit was set.
  log.Append(result.Pass() ? "Flat field: PASS" : "Flat field: FAIL");
}

}  // namespace

void ReportFlatField(const FlatFieldResult& result, ResultLog& log) {
  log.Append("");
  log.Append(Fmt("Flat field on %dx%d pixels", result.width, result.height));
  // A failed result prints only its heading, the failure and the closing rule.
  if (!result.Ok()) {
    log.Append("Flat field fail: " + FlatFieldFailureText(*result.failure));
    log.Append("-------------------------------");
    log.SelectLast();
    return;
  }
  // The shading and colour shading are always set when Ok() holds, so they are dereferenced here
  // without a check.
  ReportShading(*result.shading, result.width, result.height, log);
  ReportOpticalCentre(result, log);
  const ColourShading& colour = *result.colourShading;
  log.Append(Fmt("Colour shading (%dx%d zones): R/G %4.2f %%, B/G %4.2f %% from the centre zone", colour.columns,
                 colour.rows, colour.maxRedDeviation, colour.maxBlueDeviation));
  ReportDefects(result, log);
  ReportLimits(result, log);
  log.Append("-------------------------------");
  log.SelectLast();
}
