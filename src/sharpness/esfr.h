#pragma once

#include <QSize>
#include <QString>
#include <optional>
#include <vector>

#include "base/result_log.h"
#include "imaging/pixel_buffer.h"
#include "sharpness/chart_series_sink.h"

// The slanted-edge SFR of ISO 12233 (the e-SFR): the spatial frequency
// response of one straight edge in a crop region, in cycles per pixel.
//
// The edge is located on every line that crosses it by the centroid of the
// windowed derivative, a straight line is fitted through those centroids,
// every pixel is projected onto the edge normal into bins a quarter pixel
// wide, and the derivative of that oversampled edge-spread function (ESF),
// the line-spread function (LSF), goes through a Fourier transform
// evaluated at any frequency directly. The binning and the discrete
// derivative each multiply the response by sinc(f / 4); both are divided
// out. Distances are measured along the edge normal, so the frequency axis
// needs no angle correction afterwards.
//
// Where this departs from the standard's text, for accuracy: the LSF window
// is flat over the edge and tapers off only beyond it (a Hamming window
// across the whole ESF weighs down the LSF's own tails), the taper blends
// the ESF into lines fitted to its plateaus instead of cutting the LSF
// (the whole step is kept, the plateaus' noise left out), and each bin's
// mean is moved to its centre along the local slope of the ESF.

// Which levels the measurement reads: luminance 0.299 R + 0.587 G +
// 0.114 B (unrounded), or one channel.
enum class EsfrChannel { Luma, Red, Green, Blue };

// "luma", "r", "g", "b".
QString EsfrChannelName(EsfrChannel channel);
std::optional<EsfrChannel> ParseEsfrChannel(const QString& name);

// Levels of a region as doubles, row by row from the top.
struct LevelPlane {
  int width = 0;
  int height = 0;
  std::vector<double> values;

  double At(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
};

LevelPlane ChannelPlane(const PixelBuffer& crop, EsfrChannel channel);

// Why a region gives no measurement.
enum class EsfrFailure {
  TooFewRows,   // fewer than 20 lines along the edge cross it
  TooNarrow,    // fewer than 12 pixels across the edge
  NoEdge,       // no dark-to-bright step of 10 levels or more
  TwoEdges,     // lines cross more than one step
  NearAxis,     // the edge lies within 1 degree of a pixel axis
};

// The reason as the result log shows it.
QString EsfrFailureText(EsfrFailure failure);

struct EsfrResult {
  std::optional<EsfrFailure> failure;  // set when nothing was measured
  bool vertical = true;                // edge nearer the vertical than the horizontal
  bool clipped = false;                // more than 0.5 % of the levels at 0 or 255
  std::optional<double> angle;         // degrees from the nearer pixel axis
  std::optional<double> mtf50;         // cycles per pixel; absent when not reached by 1 c/p
  std::optional<double> mtf30;
  std::optional<double> mtf10;
  std::optional<double> mtfNyquist;    // SFR at 0.5 c/p
  std::optional<double> rise;          // 10-90 % rise along the edge normal, pixels
  std::vector<float_XY0> curve;        // (cycles per pixel, SFR), 0 to 1 in steps of 0.01
  std::vector<float_XY0> esf;          // (distance from the edge in pixels, level), bins of 1/4 px

  bool Ok() const { return !failure.has_value(); }
};

// Bin width of the oversampled ESF, in pixels.
constexpr double kEsfrBin = 0.25;

// Measures the edge in |plane|: any orientation (dark left, right, top or
// bottom), tilted 2 to 40 degrees from the nearer axis.
EsfrResult MeasureEsfr(const LevelPlane& plane);
EsfrResult MeasureEsfr(const PixelBuffer& crop, EsfrChannel channel = EsfrChannel::Luma);

// Line widths per picture height of a frequency in cycles per pixel on a
// main image |mainHeight| pixels high.
inline double LinesPerPictureHeight(double cyclesPerPixel, int mainHeight) {
  return cyclesPerPixel * 2 * mainHeight;
}

// ---- the e-SFR command

// Puts the curve of |result| into the chart's e-SFR series; a failed run
// leaves the series empty.
void PlotEsfr(const EsfrResult& result, ChartSeriesSink& chart);

// The result-log lines of an e-SFR run on a main image |mainHeight| pixels
// high: a heading, then the figures (a figure not found says so) or the
// failure. The window and the command-line tool both print through this
// function.
void ReportEsfr(const EsfrResult& result, EsfrChannel channel, QSize crop, int mainHeight,
                ResultLog& log);
