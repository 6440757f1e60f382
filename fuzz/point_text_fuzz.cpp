// Polygon point texts "[(x,y),(x,y),...]": what reads back from the text of
// the points read, and the polygon cut-out of a small picture, trimmed and
// not, with points anywhere.
#include "base/error.h"
#include "fuzz_support.h"
#include "geometry/polygon_crop.h"

namespace {

void CutOut(const QVector<QPoint>& points) {
  static const PixelBuffer source = [] {
    PixelBuffer picture = NewPixelBuffer(32, 24);
    picture.fill(Qt::gray);
    return picture;
  }();
  if (PolygonCropRefusal(points, source.size())) return;
  for (const bool trim : {false, true}) {
    const PolygonCut cut = CropPolygon(source, points, trim, true);
    const QSize box(cut.box.x1 - cut.box.x0 + 1, cut.box.y1 - cut.box.y0 + 1);
    Require(cut.picture.size() == (trim ? box : source.size()), "the cut-out is the box or the whole picture");
    Require(cut.inside.size() == size_t(cut.picture.width()) * cut.picture.height(), "one inside flag a pixel");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartToolkit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QVector<QPoint> points;
  try {
    points = ParsePointString(QString::fromUtf8(InputBytes(data, size)));
  } catch (const SnipviewError&) {
    return 0;
  }
  Require(ParsePointString(PointText(points)) == points, "the point text of the points reads back as them");
  CutOut(points);
  return 0;
}
