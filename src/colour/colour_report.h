#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "base/result_log.h"
#include "colour/colour_types.h"
#include "imaging/pixel_buffer.h"

// The colour commands as the result log shows them. The main window and
// snipview-cli both call these, so the two print the same lines.

// The message of a patch below the size limit of its statistic.
inline const QString kArrayTooSmall = QStringLiteral("Array too small for SNR analysis");

// "RGB_to_Lab": "L:%2.3f,a:%2.3f,b:%2.3f," of RgbToLab(R, G, B). Values
// outside 0..255 are converted as they are.
TCIE_Lab LogRgbToLab(ResultLog& log, int R, int G, int B);

// The colour of the "L-a-b_to_RGB (37.986 13.555 14.059)" command.
constexpr TCIE_Lab kLabToRgbColour{37.986f, 13.555f, 14.059f};
// "L-a-b_to_RGB": the bytes of LabToColor ("[%3d,%3d,%3d]") and the
// unrounded channels with their grey from LabToRgbGray.
void LogLabToRgb(ResultLog& log, const TCIE_Lab& lab);

// The colours of the colour-difference demonstrations.
constexpr TCIE_Lab kDeltaDemoFirst{60, 5, 6};
constexpr TCIE_Lab kDeltaDemoSecond{90, 5, 6};
// "Delat_E00 = %3.4f", "Delat_E94 = %3.4f" (|first| is the reference) and
// "Delta C00 = %3.4f": one line each.
void LogDeltaE00(ResultLog& log, const TCIE_Lab& first, const TCIE_Lab& second);
void LogDeltaE94(ResultLog& log, const TCIE_Lab& reference, const TCIE_Lab& sample);
void LogDeltaC00(ResultLog& log, const TCIE_Lab& first, const TCIE_Lab& second);

// The list of the "Delta_Color_Array_calc (color distance)" command.
TCIE_Lab_array DeltaDemoList();
// The nine summary lines of DeltaColorArray, or "function error".
void LogDeltaColorArray(ResultLog& log, const TCIE_Lab_array& colours);

// What a patch measurement found.
struct PatchColour {
  TRGBGray_double snr;
  TRGBGray_double average;
  TCIE_Lab lab;
  int64_t cct = 0;
  double hsl[3] = {};
  double hsv[3] = {};
};

// "SNR_WIKI (20log 10(avg/stdev))": PatchSnrStdDev of the patch with its
// average in L*a*b*, the differences to |lastPatchLab| (the previous patch,
// none before the first) when it has one and all three of its components are
// non-zero, colour temperature, HSL and HSV. |lastPatchLab| becomes this
// patch's colour. A patch below 4 pixels throws SnipviewError with
// kArrayTooSmall before anything is logged or changed.
PatchColour LogSnrWiki(ResultLog& log, const PixelBuffer& patch, std::optional<TCIE_Lab>& lastPatchLab);

// "SNR (  20log10(sum_ avg/sum_delta)  )": PatchSnrAbsDev of the patch and
// the average in L*a*b* (cct, hsl and hsv are not filled). A patch narrower
// or lower than 2 pixels throws SnipviewError with kArrayTooSmall.
PatchColour LogSnrAbsDev(ResultLog& log, const PixelBuffer& patch);

// The marks the SNR_WIKI command draws next to the crop area (x0, y0, w, h)
// in main-image pixels.
struct SnrWikiMarks {
  // Each average channel shifted by half the range, to stand out on the patch.
  PackedColor markerColour = 0;
  int fontSize = 0;  // min(w, h) div 4
  // Four swatches in a band above the crop area (right and bottom edges
  // excluded): red, green, blue and grey of the averages.
  struct Edges {
    int left = 0, top = 0, right = 0, bottom = 0;
  } swatches[4];
  PackedColor swatchColours[4] = {};
};
SnrWikiMarks SnrWikiMarksFor(const TRGBGray_double& average, int x0, int y0, int w, int h);

// The texts of the cursor colour readout for the screen colour R, G, B.
struct CursorColourTexts {
  QString color;  // Label_color
  QString lab;    // LabelLab
  QString xyz;    // Label_CIEXYZ
  QString hint;   // the mask pane's hint while the readout runs
};
CursorColourTexts CursorColourReadoutTexts(uint8_t R, uint8_t G, uint8_t B);
