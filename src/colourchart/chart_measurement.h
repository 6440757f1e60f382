#pragma once

#include <QString>
#include <array>
#include <vector>

#include "base/result_log.h"
#include "colour/colour_types.h"
#include "colourchart/chart_reference.h"
#include "imaging/pixel_buffer.h"

class ImagePane;

// ---- locating the chart

// Edges of the chart found in a picture, inclusive pixel positions.
struct ChartBounds {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// Looks for the dark frame of the chart against a brighter background:
// brightness profiles (R + G + B summed over a strip) from each edge inwards,
// rows over the middle fifth of the width, every second column over the
// middle fifth of the height, searched within the outer fifth on each side.
// An edge is where a profile value falls below 1 / 1.3 of the one before;
// an edge without such a drop stays at the picture's border, so a picture
// without any gives (0, 0, W - 1, H - 1).
ChartBounds FindChartBounds(const PixelBuffer& picture);
// The same on a pane, whose buffer is made 24-bit first.
ChartBounds FindChartBounds(ImagePane& pane);
// "position:[%3d,%3d],[%3d,%3d]" with left, top, right, bottom.
QString ChartPositionLine(const ChartBounds& bounds);

// ---- measuring the chart

constexpr int kChartPatchCount = 24;

// The result file of a measured image: its name with ".inf" appended.
QString ColorCheckerResultFile(const QString& imageFileName);

// One measured patch.
struct ChartPatch {
  int n = 0;  // 6 * row + column + 1
  int row = 0;
  int column = 0;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // sampling box, x2 and y2 excluded
  bool measured = false;               // false: the sample was too small
  TRGBGray_double average;
  TRGBGray_double snr;
  TCIE_Lab lab;
  TCIE_Lab reference;  // (-1, -1, -1) where the reference keys are missing
  float e00 = 0;
  float c00 = 0;
  PackedColor frameColour = 0;  // the reference L*a*b* as a colour
  PackedColor markColour = 0;   // the complement of the reference sRGB
};

// Everything one measurement found. The per-patch arrays are indexed by the
// patch number 1..24 (index 0 unused); patches the grid does not reach stay
// zero.
struct ColorCheckerMeasurement {
  ChartLayout layout;
  int offsetX = 0;  // margins in pixels
  int offsetY = 0;
  int cellWidth = 0;
  int cellHeight = 0;
  std::array<TRGBGray_double, kChartPatchCount + 1> average{};
  std::array<TRGBGray_double, kChartPatchCount + 1> snr{};
  std::array<TCIE_Lab, kChartPatchCount + 1> lab{};
  std::vector<ChartPatch> patches;  // in the order measured
  double averageE00 = 0;            // the running sums divided by 24
  double averageC00 = 0;
  QString resultFile;               // empty when nothing was to be saved
  QString saveError;                // why the result file could not be written
  int samplesTooSmall = 0;
};

// What the measurement shows besides the result log.
class ChartMeasurementView {
 public:
  virtual ~ChartMeasurementView() = default;
  // The crop pane now holds this sample (not called for an empty box, which
  // leaves the crop pane as it was).
  virtual void SampleTaken(const PixelBuffer& sample) = 0;
  // A sample below the size limit of the statistics: the patch keeps zero
  // averages and SNR and the measurement goes on.
  virtual void SampleTooSmall(const QString& message) = 0;
  // The patch is measured and, when saving, written.
  virtual void PatchMeasured(const ChartPatch& patch, const ColorCheckerMeasurement& measurement) = 0;
};

// Measures the 24-patch chart that fills |picture| ("Delta_E_calculateion
// (x-rite ColorChecker chart)"): lays the grid of "color checker0" over the
// picture less its margins, averages the middle of every cell, compares the
// average in L*a*b* with the patch's reference by DeltaE00 and DeltaC00 and
// logs every step. |cropPane| is what the crop pane holds before the first
// sample. With |save| the results go into ColorCheckerResultFile(
// |imageFileName|): the keys of every patch and the "Color Info" section,
// into the existing file with its other content kept, written once at the
// end, atomically. When it cannot be written, every line is still logged,
// the file stays as it was and |saveError| says why. Without an image file
// name nothing is saved and a line says so.
//
// Throws SnipviewError for a grid beyond 1..6 x 1..4 (after the layout
// lines, before any patch).
ColorCheckerMeasurement MeasureColorChecker(const PixelBuffer& picture, const PixelBuffer& cropPane,
                                            const QString& settingsFile, const QString& imageFileName,
                                            bool save, ResultLog& log, ChartMeasurementView& view);

// The line logged instead of "file name: " when saving is on but no image
// file is loaded.
inline const QString kNoResultFileName =
    QStringLiteral("file name: none (no image file opened), the delta color result is not saved");

// The marks of a measured patch on the mask pane: a frame 10 pixels outside
// the sampling box in the reference colour, the box itself and the E00 and
// C00 figures in the marking colour.
void DrawPatchMarks(ImagePane& maskPane, const ChartPatch& patch, int cellWidth, int cellHeight);
