#pragma once

#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "base/result_log.h"
#include "colour/colour_types.h"
#include "colourchart/chart_reference.h"
#include "imaging/pixel_buffer.h"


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
  bool measured = false;               // false: the box was empty or too small
  TRGBGray_double average;             // average, snr and lab: when measured
  TRGBGray_double snr;
  TCIE_Lab lab;
  std::optional<TCIE_Lab> reference;  // none without a valid L*a*b* reference
  std::optional<float> e00;            // when measured and with a reference
  std::optional<float> c00;
  PackedColor frameColour = 0;  // the reference L*a*b* as a colour
  PackedColor markColour = 0;   // the complement of the reference sRGB
};

// Everything one measurement found. The per-patch arrays are indexed by the
// patch number 1..24 (index 0 unused); patches the grid does not reach or
// that were not measured stay zero.
struct ColorCheckerMeasurement {
  ChartLayout layout;
  int offsetX = 0;  // margins in pixels
  int offsetY = 0;
  int cellWidth = 0;
  int cellHeight = 0;
  std::array<TRGBGray_double, kChartPatchCount + 1> average{};
  std::array<TRGBGray_double, kChartPatchCount + 1> snr{};
  std::array<TCIE_Lab, kChartPatchCount + 1> lab{};
  std::vector<ChartPatch> patches;        // in the order measured
  std::optional<double> averageE00;       // the running sums divided by 24,
  std::optional<double> averageC00;       // only when every patch compared
  QString resultFile;                     // empty when nothing was to be saved
  QString saveError;                      // why the result file could not be written
  int samplesTooSmall = 0;
  int patchesWithoutReference = 0;
  QString failure;  // why there are no averages; empty on success
  // Set when the measured patches plainly do not match the layout (a trim
  // or crop beside the chart): the figures stand as measured, but this line
  // is logged after them. Empty otherwise.
  QString warning;

  bool Succeeded() const { return failure.isEmpty(); }
};

// What the measurement shows besides the result log.
class ChartMeasurementView {
 public:
  virtual ~ChartMeasurementView() = default;
  // The crop pane now holds this sample (not called for an empty box).
  virtual void SampleTaken(const PixelBuffer& sample) = 0;
  // An empty box or a sample below the size limit of the statistics: the
  // patch is not measured and the measurement goes on.
  virtual void SampleTooSmall(const QString& message) = 0;
  // The patch is measured and, when saving, written.
  virtual void PatchMeasured(const ChartPatch& patch, const ColorCheckerMeasurement& measurement) = 0;
};

// Measures the 24-patch chart that fills |picture| ("Delta_E_calculateion
// (x-rite ColorChecker chart)"): lays the grid of "color checker0" over the
// picture less its margins, averages the middle of every cell, compares the
// average in L*a*b* with the patch's reference by DeltaE00 and DeltaC00 and
// logs every step. With |save| the results go into ColorCheckerResultFile(
// |imageFileName|): the keys of every patch and the "Color Info" section,
// into the existing file with its other content kept, written once at the
// end, atomically. When it cannot be written, every line is still logged,
// the file stays as it was and |saveError| says why. Without an image file
// name nothing is saved and a line says so.
//
// A patch that cannot be sampled or has no valid reference gets a line
// saying so instead of figures; the measurement then fails: its |failure| is
// logged instead of the averages and the result file is not written at all.
//
// Throws SettingsError for a layout value out of its range or an unreadable
// settings file (after the layout lines read so far, before any patch).
ColorCheckerMeasurement MeasureColorChecker(const PixelBuffer& picture, const QString& settingsFile,
                                            const QString& imageFileName, bool save, ResultLog& log,
                                            ChartMeasurementView& view);

// Why the measured patches do not look like the chart, or empty when they
// do: the grey patches (reference chroma below 5) out of the order of their
// references' lightness, or most patches more than 20 DeltaE00 from their
// references. Needs at least half the patches, and six, measured and
// compared.
QString ChartMismatch(const std::vector<ChartPatch>& patches);

// The line logged instead of "file name: " when saving is on but no image
// file is loaded.
inline const QString kNoResultFileName =
    QStringLiteral("file name: none (no image file opened), the delta color result is not saved");

