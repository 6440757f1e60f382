#pragma once

#include <QPoint>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "base/result_log.h"
#include "imaging/pixel_buffer.h"

// A 3 x 3 mask of single-precision weights: row 0 weighs the row above the
// pixel, row 1 the pixel's own row, row 2 the row below; within a row,
// column 0 the left neighbour, column 1 the pixel, column 2 the right one.
using Mask3x3 = std::array<std::array<float, 3>, 3>;

// Masks applied in list order, each pass to the result of the one before.
using MaskList = std::vector<Mask3x3>;

// A mask with all nine weights |w|.
Mask3x3 UniformMask(float w);

// |passes| copies of the box filter with nine weights 1/9.
MaskList BoxFilterPasses(int passes);

// The target takes the source's size; each pass replaces every inner pixel
// channel by Round(clamp(sum of neighbour x weight, 0, 255)) (the sum in
// double precision), while the outermost rows and columns keep the values
// they had. One work buffer and the target are reused across the passes;
// source and target may be the same buffer. Logs "dT:" and the elapsed
// milliseconds; returns true.
bool MaskConvolution(const PixelBuffer& source, PixelBuffer& target, const MaskList& masks, ResultLog& log);

// The same passes, each mask first divided by the sum of its weights
// ("mask_sum= %3.2f" logged per pass) so that it adds up to 1; the final
// line is "dT:" + milliseconds + " ms". Only masks with a non-zero sum
// belong here; a sum of 0 logs "mask_sum= 0.00" and leaves the weights
// as they are.
bool NormalizedMaskConvolution(const PixelBuffer& source, PixelBuffer& target, const MaskList& masks,
                               ResultLog& log);

// Sobel magnitude |Gx| + |Gy| of the grey (306 R + 601 G + 117 B) >> 10 at
// every inner pixel; where it exceeds |threshold| the mask pixel (the mask
// has the image's size) turns red and counts toward the weighted centre.
// Logs the two sum lines and "x:%3d,y:%3d" of the centre, or "no edge above
// threshold %d" and no centre when no pixel exceeds it.
std::optional<QPoint> SobelEdgeCentroid(const PixelBuffer& image, PixelBuffer& mask, int threshold,
                                        ResultLog& log);

// One command of the mask menu: its caption, action name, short name for
// the command line, masks and whether the normalised routine follows.
struct MaskMenuEntry {
  QString caption;
  QString name;
  QString shortName;
  MaskList masks;
  bool normalizedToo = false;  // MaskConvolution, then NormalizedMaskConvolution
  bool intoMask = false;       // the result goes to the mask pane, not the crop pane
};

// The commands of the mask menu, in menu order.
const std::vector<MaskMenuEntry>& MaskMenuEntries();
const MaskMenuEntry* FindMaskCommand(const QString& shortName);

// Runs one mask command from |source| into |target| as the menu does.
void RunMaskCommand(const MaskMenuEntry& entry, const PixelBuffer& source, PixelBuffer& target, ResultLog& log);
