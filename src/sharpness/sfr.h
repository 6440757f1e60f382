#pragma once

#include <QSize>
#include <QString>
#include <optional>
#include <vector>

#include "base/result_log.h"
#include "imaging/pixel_buffer.h"
#include "sharpness/chart_series_sink.h"

// Slanted-edge SFR: the 10-90 % rise of one dark-to-bright edge.
//
// The measurement works on the crop region in place. After a run that gets
// past the line fit the buffer holds the region turned so that its bright
// side is on the right and narrowed around the edge; a failure earlier
// leaves it as it is at that point (possibly already turned).

// The figures of one run. Tilt, under- and overshoot and the 10 %/90 %
// points are set once the run gets to the step that computes them; slope,
// rise and seconds only when the whole measurement succeeds.
struct SfrResult {
  std::optional<QString> failure;      // the message that ended the run
  std::optional<double> slope;         // normalised level per pixel between the two points
  std::optional<double> rise;          // X90 - X10, pixels
  std::optional<double> seconds;       // time of the measurement
  std::optional<double> tilt;          // degrees from vertical
  std::optional<double> undershoot;    // percent
  std::optional<double> overshoot;     // percent
  std::optional<float_XY0> point10;    // (X10, V10)
  std::optional<float_XY0> point90;    // (X90, V90)
  int smoothingPasses = 0;

  bool Ok() const { return !failure.has_value(); }
};

// Measures the edge in |crop| (see above). Every message goes to |log|, a
// failure's last one also into the result; the raw, smoothed and 10 %/90 %
// series go to |chart| (series 0, 1, 2). |unchangedPassLimit| ends the
// smoothing once that many passes (plus one) left the count of direction
// changes as it was.
SfrResult SFR_edge_rise(PixelBuffer& crop, ChartSeriesSink& chart, ResultLog& log, int unchangedPassLimit);

// ---- stages of the measurement, on the sorted edge-spread samples

// Smoothing passes over the Y values (the first and last sample never
// change) until the count of direction changes settles or the ESF is free
// of drops of 3 levels or more. Each pass clears the chart's series 1.
// Returns the number of passes. Allocates nothing.
int SmoothEsf(std::vector<float_XY0>& samples, int unchangedPassLimit, ChartSeriesSink& chart);

// Centring, plateaus, normalisation, under- and overshoot and the 10 % and
// 90 % points, into |result|. The samples end centred on the zero crossing
// of X and normalised to dark 0, bright 1. Logs as the measurement does;
// false, after the message (also the result's failure), when the points
// cannot be found.
bool EvaluateEsf(std::vector<float_XY0>& samples, ChartSeriesSink& chart, ResultLog& log, SfrResult& result);

// ---- the SFR command

// Rises per picture height of a main image |mainHeight| pixels high; none
// without a rise.
std::optional<double> RisePerPictureHeight(const SfrResult& result, int mainHeight);

// The SFR command: an empty line and the main image's size, the
// measurement with its own messages, then ReportSfr. |mainImage| is the
// size of the whole main image, whose height gives the "per PH" figure.
// The window and the command-line tool both run it.
SfrResult RunSfrCommand(PixelBuffer& crop, QSize mainImage, ChartSeriesSink& chart, ResultLog& log);

// The lines after the measurement: the results, or "Fail: not a valid
// pattern".
void ReportSfr(const SfrResult& result, int mainHeight, ResultLog& log);
