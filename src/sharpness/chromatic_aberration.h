#pragma once

#include <QString>
#include <optional>

#include "base/result_log.h"
#include "imaging/pixel_buffer.h"

// Chromatic aberration of one slanted edge: how far the edges of the red,
// green and blue images lie from the edge of the full-colour image.

// The column where the edge line fitted on the luminance of an upright
// region (bright side on the right) meets row 0, not rounded. None after
// "check error no black and white on same row" or "Slope not in reasonable
// range" with "Slope b=%4.2f".
std::optional<double> EdgeTopColumn(const PixelBuffer& region, ResultLog& log);

// Shifts in pixels: full-colour edge column minus the channel's, on the top
// row of the turned region. A shift is none when its fit (or the
// full-colour fit) failed; all are none when the region was refused.
struct ChromaticAberration {
  std::optional<double> shiftR;
  std::optional<double> shiftG;
  std::optional<double> shiftB;
  double milliseconds = 0;
  bool Ok() const { return shiftR && shiftG && shiftB; }
};

// Turns |region| as the SFR does (bright side right; "Array at least
// 10*10" and "not a valid MTF pattern" stop it) and fits the edge on the
// luminance and on each channel copied into all three. The region ends
// turned, not narrowed. With a |bitmapFolder| the turned region and the
// three channel images are written there as the bitmaps "old.bmp", "R.bmp",
// "G.bmp" and "B.bmp" (each written whole, replacing the file of an earlier
// run); a bitmap that cannot be written gets a log line with the reason and
// the measurement goes on.
ChromaticAberration MeasureChromaticAberration(PixelBuffer& region, ResultLog& log,
                                               const QString& bitmapFolder = {});

// The command's result line: "R:%1.3f, G:%1.3f, B:%1.3f (t:%1.3f)" with the
// shifts and the seconds, or a failure line without figures.
QString ChromaticAberrationLine(const ChromaticAberration& ca);

// The whole command on |region|: the measurement's messages, then its
// result line, to |log|.
ChromaticAberration RunChromaticAberration(PixelBuffer& region, ResultLog& log,
                                           const QString& bitmapFolder = {});
