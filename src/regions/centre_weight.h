#pragma once

#include <QPoint>
#include <optional>
#include <vector>

#include "base/result_log.h"
#include "imaging/pixel_buffer.h"

// The bright part of an image (a lit disc, a lens' image circle): the pixels
// whose channels are all at or above their thresholds.
struct CentreWeight {
  QPoint point;         // the centroid, or its offset from (W div 2, H div 2)
  int count = 0;        // pixels at or above the thresholds
  float areaRate = 0;   // count / (W x H)
  double radius = 0;    // of a disc of the same area (the offset only)
};

// The centroid of the bright pixels with its size and area lines; "cant't
// find center" and nothing when no pixel counts.
std::optional<CentreWeight> CentreWeightPosition(const PixelBuffer& image, int r, int g, int b, ResultLog& log);

// The centroid's offset from the image centre, with the lines of the
// position and "r= %5.1f " of the disc of the same area; each threshold
// tests its own channel. "cant't find center" and nothing when no pixel
// counts.
std::optional<CentreWeight> CentreWeightOffset(const PixelBuffer& image, int r, int g, int b, ResultLog& log);

// RowCentreOfWeight of every 20th row below the last, as (column, row),
// each logged as "weight center %3d".
std::vector<QPoint> RowCentres(const PixelBuffer& image, ResultLog& log);
