#pragma once

#include <QSize>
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

// Figures of a run beyond slope, rise and time; each is set once the run
// gets to the step that computes it.
struct SfrDetails {
  std::optional<double> tilt;          // degrees from vertical
  std::optional<double> undershoot;    // percent
  std::optional<double> overshoot;     // percent
  std::optional<float_XY0> point10;    // (X10, V10)
  std::optional<float_XY0> point90;    // (X90, V90)
  int smoothingPasses = 0;
};

// Measures the edge in |crop| (see above). Every message goes to |log|;
// the raw, smoothed and 10 %/90 % series go to |chart| (series 0, 1, 2).
// Slope and rise come out as -1 and seconds as 0 unless the whole
// measurement succeeds, which is the only case that returns true.
// |unchangedPassLimit| ends the smoothing once that many passes (plus one)
// left the count of direction changes as it was.
bool SFR_edge_rise(PixelBuffer& crop, ChartSeriesSink& chart, ResultLog& log,
                   int unchangedPassLimit, double& slope, double& rise, double& seconds,
                   SfrDetails* details = nullptr);

// ---- stages of the measurement, on the sorted edge-spread samples

// Smoothing passes over the Y values (the first and last sample never
// change) until the count of direction changes settles or the ESF is free
// of drops of 3 levels or more. Each pass clears the chart's series 1.
// Returns the number of passes. Allocates nothing.
int SmoothEsf(std::vector<float_XY0>& samples, int unchangedPassLimit, ChartSeriesSink& chart);

// Centring, plateaus, normalisation, under- and overshoot and the 10 % and
// 90 % points. The samples end centred on the zero crossing of X and
// normalised to dark 0, bright 1. Logs as the measurement does; false,
// after a message, when the points cannot be found.
bool EvaluateEsf(std::vector<float_XY0>& samples, ChartSeriesSink& chart, ResultLog& log,
                 SfrDetails& details);

// ---- the SFR command

// The figures of the command: none of slope, rise and per-PH unless the
// measurement succeeded; then |failure| holds the routine's own message.
struct SfrCommandResult {
  bool ok = false;
  std::optional<double> slope;
  std::optional<double> rise;
  double seconds = 0;
  std::optional<double> perPictureHeight;  // line widths per picture height
  SfrDetails details;
  QString failure;
};

// The result-log lines of the SFR command around the measurement: an empty
// line, the main image's size, the measurement's own messages, then the
// results or "Fail: not a valid pattern". |mainImage| is the size of the
// whole main image, whose height gives the "per PH" figure. The window and
// the command-line tool both print through this function.
SfrCommandResult RunSfrCommand(PixelBuffer& crop, QSize mainImage, ChartSeriesSink& chart,
                               ResultLog& log);
