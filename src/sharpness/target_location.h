#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>

#include "base/result_log.h"
#include "imaging/pixel_buffer.h"

// Finding where the structure of a sharpness chart lies in an image: the
// edge map of a region, the search for the nearby window with the most
// structure, the centre of the box of slanted edges and the strong steps of
// a whole image.

// The edge map of a rectangle of an image.
struct EdgeMap {
  PixelBuffer crop;  // the rectangle in grey (GrayScaleBuffer)
  PixelBuffer mask;  // white, with the marked steps as grey 255 - d
  int count = 0;     // marked pixels
  int largestStep = 0;
};

// Copies the rectangle (x0, y0)-(x1, y1) of |source| (right and bottom
// exclusive, black outside the source), turns it grey and marks, on every
// even row and even column, the pixels whose step to the right or lower
// neighbour exceeds |threshold|.
EdgeMap MarkEdgeMap(const PixelBuffer& source, int threshold, int x0, int y0, int x1, int y1);

// The result of the window search.
struct QuietWindow {
  bool ok = false;  // false: the window was too small to be scored
  QPoint corner;    // top-left corner of the chosen window
  QPoint centre;    // corner + (w div 2, h div 2)
  QSize size;
  PixelBuffer window;  // the chosen window as copied from the source
  int passes = 0;
};

// The coarse-to-fine search for the window of size (x1 - x) x (y1 - y)
// with the lowest luminance SNR among windows whose three channel averages
// lie within 20 % of one another. Each pass scores the 5 x 5 grid of corners
// around the current one at the step Round(w / l), l = 2, 3, 4.5, ..., until
// the step falls below 2. Windows reaching past the source are clipped to it
// and scored on what lies inside; windows that keep less than 2 x 2 pixels
// are not scored. A window narrower or lower than 2 pixels logs "Array too
// small for SNR analysis" once and stops.
QuietWindow FindQuietestWindow(const PixelBuffer& source, int x, int y, int x1, int y1, ResultLog& log);

// "SFR_box_center": the centre, in source pixels, of the busiest third of
// the edge map of the rectangle (x0, y0)-(x1, y1).
struct SfrBoxCenter {
  bool ok = false;
  QPoint result;
  EdgeMap map;
  QuietWindow search;  // over the edge map
};
SfrBoxCenter FindSfrBoxCenter(const PixelBuffer& source, int threshold, int x0, int y0, int x1, int y1,
                              ResultLog& log);

// "Search_Iden_Mark": the window search over the crop area of the main
// image; logs the new corner and centre. The corner is the one the search
// chose, which may lie past the image's border.
QuietWindow SearchIdenMark(const PixelBuffer& image, QRect cropArea, ResultLog& log);

// "Peak_Edge_Detection": every pixel of the whole image (but the last row
// and column) whose step to the right or lower neighbour exceeds the
// threshold of its channel.
struct PeakEdges {
  int count = 0;
  int largestRedStep = 0;
  int milliseconds = 0;
  // The step-weighted centroid minus one in both directions; none without
  // any peak pixel.
  std::optional<QPointF> centroid;
};

// Finds the peak pixels; when |mask| is given (the size of |image|), paints
// them yellow on it.
PeakEdges FindPeakEdges(const PixelBuffer& image, int thresholdR, int thresholdG, int thresholdB,
                        PixelBuffer* mask);

// The lines of "Peak_Edge_Detection" for |peaks|, logged as one batch.
void LogPeakEdges(const PeakEdges& peaks, int thresholdR, int thresholdG, int thresholdB, ResultLog& log);

// The mask pixel at the rounded centroid, when it lies inside an image of
// |size|.
std::optional<QPoint> PeakCentroidPixel(const PeakEdges& peaks, QSize size);
