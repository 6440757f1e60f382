#pragma once

#include <QFont>
#include <QString>

#include "base/result_log.h"
#include "colour/colour_types.h"
#include "imaging/pixel_buffer.h"


// The ColorChecker reference: the chart layouts and the reference colour of
// every patch, kept in INI sections of the settings file. Nothing is built
// in: every call reads the file again, so an edit takes effect at the next
// command.
//
// Layout sections "color checker0" (measured, listed and overlaid),
// "color checker1" and "color checker2" (only painted). Keys: "color X" and
// "color Y" (columns and rows), "border", "text size", "text", "offset x",
// "offset y", and the sRGB bytes of patch n as "n_R", "n_G", "n_B".
// "border" means two things: painting takes it as the black gap between the
// patches (a fraction of a cell, default 0.1), the measurement and the
// overlay as half the side of the sampling box (default 0.3333).
//
// Reference section "X_rate_Color_Lab_Standard": keys "L"n, "a"n, "b"n with
// the reference L*a*b* of patch n = 1..24.

inline const QString kColorChecker0 = QStringLiteral("color checker0");
inline const QString kColorChecker1 = QStringLiteral("color checker1");
inline const QString kColorChecker2 = QStringLiteral("color checker2");
inline const QString kReferenceLabSection = QStringLiteral("X_rate_Color_Lab_Standard");
inline const QString kFileNotExists = QStringLiteral("file not exists!");

// The file the reading functions open: |file|, or for an empty name the
// settings file of the running program.
QString ReferenceFileName(const QString& file);

// Reads "L"n, "a"n, "b"n (default -1 each) into |lab|; when L > 0 logs
// "ref_Lab_%d = %6.2f,%6.2f,%6.2f" and returns true, otherwise false without
// a line. A missing file logs "file not exists!" and leaves |lab| as it was.
bool ReadRefLab(const QString& file, const QString& section, ResultLog& log, int n, TCIE_Lab& lab);

// Reads the key as text (empty when absent) and logs "%s =%s"; true when the
// text is not empty. A missing file logs "file not exists!" only.
bool ReadRefString(const QString& file, const QString& section, ResultLog& log, const QString& key,
                   QString& text);

// When the section exists, reads "n_R", "n_G", "n_B" (default -1); when all
// three are >= 0, |colour| becomes their packed colour (low 8 bits of each),
// "ref_RGB_%d=  %6d,%6d, %6d" is logged and the result is true. Otherwise
// false, nothing logged and |colour| unchanged. A missing file logs
// "file not exists!".
bool ReadRefRgb(const QString& file, const QString& section, ResultLog& log, int n, PackedColor& colour);

// The geometry of a painted reference chart on a W x H buffer.
struct RefChartGeometry {
  int columns = 6;
  int rows = 4;
  int gap = 0;         // black gap left of and above every patch
  int cellWidth = 0;   // patch j spans x = j*cellWidth + gap .. (j+1)*cellWidth - 1
  int cellHeight = 0;  // patch i spans y = i*cellHeight + gap .. (i+1)*cellHeight - 1
  int fontSize = 0;    // of the labels, in points
  bool showText = false;
};
// The painting geometry from the section's keys ("color X" 6, "color Y" 4,
// "border" 0.1, "text size" 0.1, "text" 0). Throws SettingsError, naming the
// section, key and value, for a grid outside 1..64 x 1..64, a "border"
// outside 0..0.9 or a "text size" outside 0..1, and when the file exists but
// cannot be read.
RefChartGeometry ReadRefChartGeometry(const QString& file, const QString& section, int width, int height);

// Paints the section's reference chart over the whole buffer: black first,
// then the patches numbered 1, 2, 3 ... row by row, each in the colour of its
// "n_R/_G/_B" keys rounded (255, 80, 80 where missing), and with "text" on the
// patch's bytes "%3d %3d %3d " in light grey on black just below it. False
// for a missing file ("file not exists!") and a missing section (silently);
// the buffer is then black. Throws as ReadRefChartGeometry does (the buffer
// black).
bool DrawRefChart(PixelBuffer& buffer, const QString& file, const QString& section, ResultLog& log);

// The layout of "color checker0" as the measurement and the overlay read it:
// each key through ReadRefString (one "%s =%s" line each), then converted,
// falling back to the default where the text is no number.
struct ChartLayout {
  int columns = 6;
  int rows = 4;
  float border = 0.3333f;  // half the sampling box, as a fraction of a cell
  double offsetX = 0.02;   // left and right margin, fraction of the width
  double offsetY = 0.04;   // top and bottom margin, fraction of the height
};
// Who reads the layout. The measurement numbers the patch in row i, column
// j as 6 i + j + 1, so it takes 1..6 columns and 1..4 rows, and it reads the
// margins; the overlay only draws and takes up to 64 x 64 cells.
enum class ChartLayoutUse { Measurement, Overlay };
// Reads "color X", "color Y", "border" and, for the measurement, "offset x"
// and "offset y". A value outside its range throws SettingsError naming the
// section, key and value, after the lines read so far: "border" must be more
// than 0 and at most 0.5, the offsets 0..0.45.
ChartLayout ReadChartLayout(const QString& file, ResultLog& log, ChartLayoutUse use);

// Sets the font's point size when |size| is positive; a zero or negative
// size (a small chart's cell) leaves the font as it is.
void SetFontSize(QFont& font, int size);
