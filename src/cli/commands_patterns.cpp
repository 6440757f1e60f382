/*
 * Draws test patterns into image files and finds the centre of fish-eye marks. Draw first checks
 * OUT, builds a canvas (the image of --on, or a white picture of --size), lets DrawPattern
 * dispatch on the pattern word, and writes at quality 100 only when the pattern was drawn. Small
 * parsers turn "AxB", "X,Y" and point-list texts into Qt values, and raise CliUsageError on bad
 * input. FishEyeCenter always reports the marks it found, and reports centre, radius and offset as
 * null when no centre was found.
 */
#include "base/error.h"
#include "base/numbers.h"
#include "cli/cli.h"
#include "geometry/fisheye_centre.h"
#include "geometry/polygon_crop.h"
#include "geometry/test_patterns.h"
#include "imaging/image_file.h"

namespace {

using Json = nlohmann::ordered_json;

// The largest picture a pattern is drawn on, as the largest that loads.
constexpr int kLargestSide = 16384;

// Gives a point as a two-element array [x, y].
Json PointJson(QPoint p) { return Json::array({p.x(), p.y()}); }

// "AxB" as two integers of at least 1 and at most |largest|.
QSize PairArgument(const QString& what, const QString& text, int largest) {
  // The text is split on a lower-case 'x', so "1920x1080" gives (1920, 1080). Both "1920X1080" and
  // "1x2x3" are refused, and each side must lie in 1..|largest|.
  const QStringList parts = text.split('x');
  int a = 0, b = 0;
  if (parts.size() != 2 || !ParseInt32(parts[0], a) || !ParseInt32(parts[1], b) || a < 1 || b < 1 || a > largest ||
      b > largest)
    throw CliUsageError(QString("%1 must be AxB with whole numbers from 1 to %2, got \"%3\"").arg(what).arg(largest).arg(text));
  return QSize(a, b);
}

// "X,Y" as a point.
QPoint PointOption(const CliRequest& request, const QString& name) {
  // Both parts must parse as integers but have no range check, so "10,-5" is accepted as (10, -5).
  const QStringList parts = request.Option(name).split(',');
  int x = 0, y = 0;
  if (parts.size() != 2 || !ParseInt32(parts[0], x) || !ParseInt32(parts[1], y))
    throw CliUsageError(name + " must be X,Y with two integers, got \"" + request.Option(name) + "\"");
  return QPoint(x, y);
}

// The point list the window would hold: --center as point 0, or none.
QVector<QPoint> CentreList(const CliRequest& request) {
  // An empty list leaves the choice of centre to the pattern's own default.
  return request.HasOption("--center") ? QVector<QPoint>{PointOption(request, "--center")} : QVector<QPoint>{};
}

// The four corners of --points, a point text "[(x,y),...]".
QVector<QPoint> FourPoints(const CliRequest& request) {
  // Parse errors are re-raised as usage errors naming --points. Exactly four points are required,
  // and both three and five are refused.
  QVector<QPoint> points;
  try {
    points = ParsePointString(request.Option("--points"));
  } catch (const SnipviewError& error) {
    throw CliUsageError("--points: " + error.Message());
  }
  if (points.size() != 4) throw CliUsageError("--points needs four points \"[(x,y),(x,y),(x,y),(x,y)]\"");
  return points;
}

// The picture to draw on: the image of --on, or a white one of --size
// (1920 x 1080 without either).
PixelBuffer Canvas(const CliRequest& request) {
  // --on and --size cannot both be given. An image loaded through --on keeps whatever size the
  // reader accepted.
  if (request.HasOption("--on")) {
    if (request.HasOption("--size")) throw CliUsageError("draw: give --size or --on, not both");
    return ReadInputImage(request.Option("--on"));
  }
  const QSize size =
      request.HasOption("--size") ? PairArgument("--size", request.Option("--size"), kLargestSide) : QSize(1920, 1080);
  PixelBuffer picture = NewPixelBuffer(size.width(), size.height());
  // A null buffer means the allocation failed. This is reported as a usage error naming the size
  // asked for.
  if (picture.isNull())
    throw CliUsageError(QString("draw: cannot make a picture of %1 x %2 pixels: not enough memory")
                            .arg(size.width())
                            .arg(size.height()));
  picture.fill(Qt::white);
  return picture;
}

// Draws one pattern as the window's command does; false when it refused.
bool DrawPattern(const CliRequest& request, const QString& kind, PixelBuffer& picture, ResultLog& log) {
  // The grid needs exactly three arguments: grid, COLSxROWS and OUT. Each cell count is capped at
  // 1000, and the pen defaults to 2 within 1..100. --avg is passed to DrawGrid negated.
  if (kind == "grid") {
    if (request.arguments.size() != 3) throw CliUsageError("draw grid needs COLSxROWS before OUT");
    const QSize cells = PairArgument("the grid", request.arguments.at(1), 1000);
    int pen = 2;
    if (request.HasOption("--pen") && (!ParseInt32(request.Option("--pen"), pen) || pen < 1 || pen > 100))
      throw CliUsageError("--pen must be a whole number from 1 to 100, got \"" + request.Option("--pen") + "\"");
    DrawGrid(picture, cells.width(), cells.height(), pen, clRed, !request.HasOption("--avg"));
    return true;
  }
  // Every other pattern takes exactly the pattern word and OUT. So an unknown pattern given with
  // three arguments fails here, and one given with two fails at the final throw.
  if (request.arguments.size() != 2) throw CliUsageError("draw " + kind + " takes OUT only");
  if (kind == "iden1") {
    DrawIdentificationPattern1(picture, log, PatternCentre(CentreList(request), kIdentification1Centre));
    return true;
  }
  if (kind == "iden2") {
    DrawIdentificationPattern2(picture, log, PatternCentre(CentreList(request), kIdentification2Centre));
    return true;
  }
  if (kind == "star") {
    QPoint centre(picture.width() / 2, picture.height() / 2);
    const QVector<QPoint> points = CentreList(request);
    // --center is only used when both coordinates are non-zero, so --center 0,300 keeps the
    // picture's middle. The star's radius is half the picture height.
    if (!points.isEmpty() && points[0].x() != 0 && points[0].y() != 0) centre = points[0];
    DrawStarPattern(picture, picture.height() / 2, centre, 30, clWhite, clBlack);
    return true;
  }
  if (kind == "slanted") {
    // Without --points, any canvas from --on or --size is replaced by a white 1920 x 1080 picture
    // with fixed square positions.
    if (!request.HasOption("--points")) {
      picture = NewPixelBuffer(1920, 1080);
      picture.fill(Qt::white);
      return DrawSlantedSquares(picture, 430, 570, 490, 510, clBlack);
    }
    // SlantedQuadrilateralOf may refuse the four corners, which ends the command with nothing
    // drawn. Otherwise the canvas, even an --on image, is whitened before the squares are drawn.
    const auto q = SlantedQuadrilateralOf(log, FourPoints(request), picture.width());
    if (!q) return false;
    picture.fill(Qt::white);
    return DrawSlantedSquares(picture, q->yA0, q->yB0, q->yAW, q->yBW, clBlack);
  }
  throw CliUsageError("draw: the pattern must be one of grid|iden1|iden2|star|slanted, got \"" + kind + "\"");
}

// The output name is checked first, so a name that cannot be written fails before any image is
// loaded or drawn. OUT is always the last argument.
CliResult Draw(const CliRequest& request) {
  const QString out = request.arguments.last();
  RequireOutputFile(out);
  PixelBuffer picture = Canvas(request);
  StringListLog log;
  CliResult result;
  result.ok = DrawPattern(request, request.arguments.at(0), picture, log);
  result.lines = log.Lines();
  if (!result.ok) {
    result.failure = "nothing drawn";
    return result;
  }
  result.report << WriteOutputImage(out, picture, 100);
  result.values["width"] = picture.width();
  result.values["height"] = picture.height();
  return result;
}

// --variant accepts only "a", which switches to the variant-A parameters. This check runs before
// the image is read.
CliResult FishEyeCenter(const CliRequest& request) {
  const QString variant = request.Option("--variant");
  if (request.HasOption("--variant") && variant != "a")
    throw CliUsageError("fisheye-center: --variant takes only \"a\", got \"" + variant + "\"");
  const PixelBuffer image = ReadInputImage(request.arguments.at(0));
  StringListLog log;
  const FishEyeResult found = FindFishEyeCentre(
      image, request.HasOption("--variant") ? FishEyeVariantAParameters() : FishEyeSearchParameters(), log);
  CliResult result;
  result.ok = found.ok;
  result.lines = log.Lines();
  if (!found.ok) result.failure = "no centre found";
  Json marks = Json::array();
  // The marks are listed even when no centre was found, so a failed search still shows which marks
  // it saw.
  for (const QPoint& mark : found.marks) marks.push_back(PointJson(mark));
  result.values["marks"] = marks;
  result.values["center"] = found.ok ? PointJson(found.centre) : Json(nullptr);
  result.values["radius"] = found.ok ? Json(found.radius) : Json(nullptr);
  result.values["delta"] = found.ok ? PointJson(found.delta) : Json(nullptr);
  return result;
}

}  // namespace

// Draw's bounds of 2 to 3 arguments match DrawPattern's own counts: three for grid and two for the
// other patterns.
std::vector<CliCommand> PatternsCliCommands() {
  return {
      {"draw", "grid COLSxROWS|iden1|iden2|star|slanted [--size WxH|--on IMAGE] OUT",
       "draws a test pattern (grid: --pen N, --avg; iden1, iden2, star: --center X,Y; slanted: --points "
       "\"[(x,y),...]\" of four corners) on a white picture or IMAGE and writes OUT",
       2, 3, {"--avg"}, {"--size", "--on", "--pen", "--center", "--points"}, Draw},
      {"fisheye-center", "[--variant a] IMAGE",
       "the centre, radius and offset of the circle through three bright fish-eye marks", 1, 1, {}, {"--variant"},
       FishEyeCenter},
  };
}
