/*
 * Finds the bright part of an image through ColorRangeCentroid or ColorRangeCenterOffset, each
 * channel threshold being the lower bound and 255 the upper. The scan's result becomes a
 * CentreWeight with its area rate and is logged. RowCentres samples the row centres of weight
 * every kCentreRowStep rows.
 */
#include "regions/centre_weight.h"

#include <cmath>

#include "base/five_place_pi.h"
#include "base/numbers.h"
#include "imaging/buffer_ops.h"
#include "regions/blemish.h"

namespace {

void LogPosition(const PixelBuffer& image, const CentreWeight& found, ResultLog& log) {
  log.Append(Fmt("Width: %3d Height: %3d", image.width(), image.height()));
  log.Append(Fmt("x: %3d y: %3d", found.point.x(), found.point.y()));
  log.Append(Fmt("valid_count: %3d ,area rate: %5.3f", found.count, found.areaRate));
}

std::optional<CentreWeight> Found(const PixelBuffer& image, const ColorRangeScan& scan, ResultLog& log) {
  if (scan.count == 0) {
    log.Append("cant't find center");
    return std::nullopt;
  }
  CentreWeight found;
  found.point = scan.point;
  found.count = scan.count;
  // Example: 5000 counted pixels of a 200 x 100 image give an area rate of 0.25.
  found.areaRate = static_cast<float>(static_cast<double>(scan.count) /
                                      (static_cast<double>(image.width()) * image.height()));
  LogPosition(image, found, log);
  return found;
}

}  // namespace

std::optional<CentreWeight> CentreWeightPosition(const PixelBuffer& image, int r, int g, int b, ResultLog& log) {
  return Found(image, ColorRangeCentroid(image, r, g, b, 255, 255, 255), log);
}

std::optional<CentreWeight> CentreWeightOffset(const PixelBuffer& image, int r, int g, int b, ResultLog& log) {
  // The offset scan reads its thresholds blue, green, red.
  std::optional<CentreWeight> found = Found(image, ColorRangeCenterOffset(image, b, g, r, 255, 255, 255), log);
  if (!found) return found;
  found->radius = std::sqrt(found->count / kFivePlacePi);
  log.Append(Fmt("r= %5.1f ", found->radius));
  return found;
}

std::vector<QPoint> RowCentres(const PixelBuffer& image, ResultLog& log) {
  std::vector<QPoint> centres;
  // Rows from 0 while below the last: a 61-row image gives rows 0, 20 and 40.
  for (int y = 0; y < image.height() - 1; y += kCentreRowStep) {
    const int c = RowCentreOfWeight(image, y);
    log.Append(Fmt("weight center %3d", c));
    centres.emplace_back(c, y);
  }
  log.SelectLast();
  return centres;
}
