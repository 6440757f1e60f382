#pragma once

#include <QString>

#include "base/result_log.h"
#include "colourchart/chart_measurement.h"
#include "colourchart/chart_reference.h"

class ImagePane;

// The chart measurements and pictures on the window's panes.

// FindChartBounds on a pane, whose buffer is made 24-bit first.
ChartBounds FindChartBounds(ImagePane& pane);

// The marks of a measured patch on the mask pane: a frame 10 pixels outside
// the sampling box in the reference colour (only with a reference), the box
// itself, and the E00 and C00 figures (only when compared) in the marking
// colour.
void DrawPatchMarks(ImagePane& maskPane, const ChartPatch& patch, int cellWidth, int cellHeight);

// DrawRefChart on the pane's buffer, which is then shown anew.
bool DrawRefChart(ImagePane& pane, const QString& file, const QString& section, ResultLog& log);

// The sampling-box overlay ("draw X-Rite ColorChecker"): resets the mask
// pane over the main pane, reads the layout of "color checker0", divides the
// main image into its cells without margins and draws around every sampling
// box a frame in the patch's reference colour (its L*a*b* reference, or its
// sRGB where that is missing) with its R, G, B and grey. Throws as
// ReadChartLayout does.
void DrawChartOverlay(const ImagePane& mainPane, ImagePane& maskPane, const QString& file, ResultLog& log);
