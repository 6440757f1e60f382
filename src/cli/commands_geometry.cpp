/*
 * Commands for measurements on point lists (length and angle, circle, crossing, SMIA distortion,
 * regression line, polyline) and for cutting a polygon out of an image. Points checks the kind,
 * parses the point list, and lets MeasurePoints call the matching logging function, which fills
 * the JSON values and decides success. Circle and regression also need a frame size, from --frame
 * or the optional image. PolygonCrop parses --points, crops the image and writes OUT.
 */
#include <QRegularExpression>
#include <cmath>

#include "base/error.h"
#include "base/numbers.h"
#include "cli/cli.h"
#include "geometry/point_measurements.h"
#include "geometry/polygon_crop.h"
#include "imaging/image_file.h"

namespace {

using Json = nlohmann::ordered_json;

// A point becomes the array [x, y].
Json PointJson(QPoint p) { return Json::array({p.x(), p.y()}); }

template <class T>
Json OptionalJson(const std::optional<T>& value) {
  // An empty optional becomes JSON null.
  return value ? Json(*value) : Json(nullptr);
}

// A point list written "X,Y X,Y ..." or as a point text "[(X,Y),...]".
TArrayOfTPoint PointsArgument(const CliRequest& request, const QString& text) {
  // Text starting with "[" goes to ParsePointString, and its errors become usage errors. Otherwise
  // blank-separated X,Y pairs are read: "10,20  30,40" gives (10,20) and (30,40), while "10, 20"
  // splits into "10," and "20" and is refused. Blank text gives an empty list, which Points
  // rejects.
  try {
    if (text.trimmed().startsWith('[')) return ParsePointString(text);
  } catch (const SnipviewError& error) {
    throw CliUsageError(request.command + ": " + error.Message());
  }
  TArrayOfTPoint points;
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  for (const QString& pair : text.split(blanks, Qt::SkipEmptyParts)) {
    const QStringList xy = pair.split(',');
    int x = 0, y = 0;
    if (xy.size() != 2 || !ParseInt32(xy[0], x) || !ParseInt32(xy[1], y))
      throw CliUsageError(request.command + ": a point must be X,Y with two integers, got \"" + pair + "\"");
    points.append(QPoint(x, y));
  }
  return points;
}

// The size of the frame the points lie on: --frame W,H or the image's.
std::optional<QSize> FrameOf(const CliRequest& request) {
  // --frame wins over the image: "640,480" passes, while "0,480" and "640x480" fail.
  if (request.HasOption("--frame")) {
    const QStringList parts = request.Option("--frame").split(',');
    int w = 0, h = 0;
    if (parts.size() != 2 || !ParseInt32(parts[0], w) || !ParseInt32(parts[1], h) || w < 1 || h < 1)
      throw CliUsageError("--frame needs two positive integers W,H, got \"" + request.Option("--frame") + "\"");
    return QSize(w, h);
  }
  // The image is read only for its size, and only when a third argument is given.
  if (request.arguments.size() > 2) return ReadInputImage(request.arguments.at(2)).size();
  return std::nullopt;
}

// Called only for circle and regression, so for the other kinds neither the image nor --frame is
// ever read.
QSize RequiredFrame(const CliRequest& request, const QString& kind) {
  const auto frame = FrameOf(request);
  if (!frame) throw CliUsageError("points " + kind + " needs the frame size: give IMAGE or --frame W,H");
  return *frame;
}

// Runs one measurement on the point list; false when it gave no figure.
bool MeasurePoints(const CliRequest& request, const QString& kind, const TArrayOfTPoint& points, ResultLog& log,
                   Json& values) {
  // The length is reported even when no angle can be given, but the run then fails.
  if (kind == "length") {
    const auto m = LogLengthAndAngle(log, points);
    if (!m) return false;
    values["length"] = m->length;
    values["angle"] = OptionalJson(m->angle);
    return m->angle.has_value();
  }
  if (kind == "circle") {
    const auto m = LogCircle(log, points, RequiredFrame(request, kind));
    if (!m) return false;
    values["center"] = PointJson(m->centre);
    values["radius"] = m->radius;
    values["offset"] = PointJson(m->offset);
    values["distance"] = m->distance;
    return true;
  }
  if (kind == "cross") {
    const auto m = LogCrossing(log, points);
    if (!m) return false;
    // crossing is null when no crossing point is found, and the run fails unless both crossing and
    // angle exist.
    values["crossing"] = m->crossing ? Json::array({m->crossing->x(), m->crossing->y()}) : Json(nullptr);
    values["angle"] = OptionalJson(m->angle);
    return m->crossing && m->angle;
  }
  if (kind == "smia") {
    const auto m = LogSmiaDistortion(log, points);
    if (!m) return false;
    values["A1"] = m->a1;
    values["A2"] = m->a2;
    values["B"] = m->b;
    values["distortion"] = OptionalJson(m->distortion);
    return m->distortion.has_value();
  }
  if (kind == "regression") {
    const auto m = LogRegression(log, points, RequiredFrame(request, kind));
    if (!m) return false;
    values["k"] = m->k;
    values["b"] = m->b;
    values["start"] = PointJson(m->start);
    values["end"] = PointJson(m->end);
    values["angle"] = m->angle;
    values["distances"] = m->distances;
    return true;
  }
  // Reached only by "polyline", since Points allows no other kind here; it logs every point from 0
  // to the last and always succeeds.
  LogPolylinePoints(log, points, 0, static_cast<int>(points.size()) - 1);
  values["count"] = points.size();
  return true;
}

CliResult Points(const CliRequest& request) {
  const QString kind = request.arguments.at(0);
  // The kind is checked before the points are parsed, so a wrong kind is reported first.
  static const QStringList kinds = {"length", "circle", "cross", "smia", "regression", "polyline"};
  if (!kinds.contains(kind))
    throw CliUsageError("points: the measurement must be one of " + kinds.join('|') + ", got \"" + kind + "\"");
  const TArrayOfTPoint points = PointsArgument(request, request.arguments.at(1));
  if (points.isEmpty()) throw CliUsageError("points: no point given");
  StringListLog log;
  CliResult result;
  result.ok = MeasurePoints(request, kind, points, log, result.values);
  result.lines = log.Lines();
  return result;
}

CliResult PolygonCrop(const CliRequest& request) {
  // HasOption alone is checked here; an empty or malformed list is refused by ParsePointString.
  if (!request.HasOption("--points")) throw CliUsageError("polygon-crop needs --points \"[(x,y),...]\"");
  QVector<QPoint> points;
  try {
    points = ParsePointString(request.Option("--points"));
  } catch (const SnipviewError& error) {
    throw CliUsageError("polygon-crop: " + error.Message());
  }
  const PixelBuffer image = ReadInputImage(request.arguments.at(0));
  StringListLog log;
  const auto cut = LogPolygonCrop(log, image, points, request.HasOption("--trim"));
  CliResult result;
  result.lines = log.Lines();
  // Without a cut no file is written, and the run fails with only the logged lines to explain why.
  if (!cut) {
    result.ok = false;
    return result;
  }
  result.report << WriteOutputImage(request.arguments.at(1), cut->picture, 100);
  result.values["box"] = {{"x0", cut->box.x0}, {"y0", cut->box.y0}, {"x1", cut->box.x1}, {"y1", cut->box.y1}};
  result.values["width"] = cut->picture.width();
  result.values["height"] = cut->picture.height();
  return result;
}

}  // namespace

std::vector<CliCommand> GeometryCliCommands() {
  return {
      {"points", "length|circle|cross|smia|regression|polyline \"X,Y X,Y ...\" [IMAGE]",
       "the lines of a point-list measurement (circle and regression need IMAGE or --frame W,H)", 2, 3, {},
       {"--frame"}, Points},
      {"polygon-crop", "--points \"[(x,y),...]\" [--trim] IMAGE OUT",
       "cuts the polygon out of the image (trimmed to its box with --trim) and writes OUT", 2, 2, {"--trim"},
       {"--points"}, PolygonCrop},
  };
}
