#include "sharpness/sfr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "base/five_place_pi.h"
#include "base/numbers.h"
#include "base/tick_counter.h"
#include "imaging/buffer_ops.h"
#include "sharpness/edge_geometry.h"

namespace {

// The tilt turns the slope into degrees with pi to five places.
constexpr double kTiltPi = kFivePlacePi;

// The narrowed crop reaches at least this many columns either side of the
// edge's middle, so that a steep edge still keeps its plateaus.
constexpr int64_t kMinHalfWidth = 10;

// A rise below this many pixels means the 10 % and 90 % points coincide:
// no edge was resolved.
constexpr double kMinRise = 0.001;

// Logs |message| as the reason the run ends; false, for the stage to
// return.
bool Fail(SfrResult& result, ResultLog& log, const QString& message) {
  log.Append(message);
  result.failure = message;
  return false;
}

// ---------------------------------------------------------------- edge-spread evaluation

// Keeps the samples symmetric about the first one right of the edge (X > 0),
// dropping the surplus on the longer side; the last sample never stays.
bool CentreOnEdge(std::vector<float_XY0>& samples, ResultLog& log, SfrResult& result) {
  const auto n0 = static_cast<int64_t>(samples.size());
  int64_t first = -1;
  for (int64_t i = 0; i + 1 < n0; ++i) {
    if (samples[i].X > 0) {
      first = i;
      break;
    }
  }
  int64_t keepFrom = 0;
  int64_t keepTo = n0 - 2;  // inclusive
  if (first >= 0) {
    if (static_cast<double>(first) > (n0 - 1) / 2.0) {
      keepFrom = 2 * first - (n0 - 1);
    } else {
      keepTo = 2 * first - 1;
    }
  }
  if (keepTo < keepFrom) return Fail(result, log, "Fail(no sample left of the edge)");
  samples.erase(samples.begin() + keepTo + 1, samples.end());
  samples.erase(samples.begin(), samples.begin() + keepFrom);
  return true;
}

// Levels to dark 0, bright 1; the normalised ESF becomes the smoothed series.
void Normalise(std::vector<float_XY0>& samples, const EsfPlateaus& plateaus, ChartSeriesSink& chart) {
  for (float_XY0& sample : samples)
    sample.Y = (sample.Y - plateaus.dark) / (plateaus.bright - plateaus.dark);
  chart.ClearSeries(kSeriesSmooth);
  chart.AddPoints(kSeriesSmooth, samples, clBlue);
}

// The first maximum and the first minimum between the plateaus.
struct Extremes {
  int64_t maxIndex = -1;
  int64_t minIndex = -1;
};

// Under- and overshoot from the extremes between the plateaus.
bool Shoots(const std::vector<float_XY0>& samples, size_t quarter, ResultLog& log, SfrResult& result,
            Extremes& extremes) {
  double maximum = 0;
  double minimum = 255;
  const auto q = static_cast<int64_t>(quarter);
  for (int64_t i = q; i <= 3 * q; ++i) {
    if (samples[i].Y > maximum) {
      maximum = samples[i].Y;
      extremes.maxIndex = i;
    }
    if (samples[i].Y < minimum) {
      minimum = samples[i].Y;
      extremes.minIndex = i;
    }
  }
  if (extremes.maxIndex < 0) return Fail(result, log, "Fail(no maximum above 0)");
  if (extremes.minIndex < 0) return Fail(result, log, "Fail(no minimum below 255)");
  result.undershoot = std::max(0.0, -minimum * 100);
  result.overshoot = std::max(0.0, (maximum - 1) * 100);
  log.Append(Fmt("under shoot %2.2f%%  over shoot: %2.2f%% ", *result.undershoot, *result.overshoot));
  return true;
}

// The 10 % and 90 % points: a provisional 10 % point walking up from the
// minimum, the 90 % point walking down from the maximum, then the 10 %
// point again walking down from there.
bool TenAndNinetyPercentPoints(const std::vector<float_XY0>& samples, const Extremes& extremes,
                               ChartSeriesSink& chart, ResultLog& log, SfrResult& result) {
  int64_t walkA = -1;
  for (int64_t i = extremes.minIndex; i <= extremes.maxIndex; ++i) {
    if (samples[i].Y > 0.1) {
      walkA = i;
      break;
    }
  }
  if (walkA < 0) return Fail(result, log, "Fail(no sample above 10%)");
  float_XY0 p10 = samples[walkA];
  int64_t walkB = -1;
  // The sample after i exists: i <= 3q < n - 1.
  for (int64_t i = extremes.maxIndex; i >= walkA; --i) {
    if (samples[i].Y < 0.9) {
      walkB = i;
      break;
    }
  }
  if (walkB < 0) return Fail(result, log, "Fail(no sample below 90%)");
  const float_XY0 p90 = samples[walkB + 1];
  int64_t walkC = -1;
  for (int64_t i = walkB; i >= extremes.minIndex; --i) {
    if (samples[i].Y < p10.Y) {
      walkC = i;
      break;
    }
  }
  if (walkC < 0) return Fail(result, log, "Fail(no sample below the 10% point)");
  p10 = samples[walkC + 1];
  result.point10 = p10;
  result.point90 = p90;
  log.Append(Fmt("10~90%% rise= %2.3f pixels", std::abs(p10.X - p90.X)));
  chart.SetSeriesBrush(kSeries1090, clGreen);
  chart.AddPoint(kSeries1090, p10.X, p10.Y, clRed);
  chart.AddPoint(kSeries1090, p90.X, p90.Y, clRed);
  return true;
}

// ---------------------------------------------------------------- the edge

// The line fit, with its message when the edge is unusable.
bool FitEdge(const PixelBuffer& crop, EdgeLine& line, ResultLog& log, SfrResult& result) {
  switch (FitEdgeLine(crop, line)) {
    case EdgeFitResult::Ok: return true;
    case EdgeFitResult::RowWithoutStep: return Fail(result, log, "check error no black and white on same row");
    case EdgeFitResult::SlopeOutOfRange:
      log.Append("Slope not in reasonable range");
      return Fail(result, log, Fmt("Slope b=%4.1f", line.b));
  }
  return true;
}

// Narrows |crop| to the columns around the edge (the last row is not kept)
// and moves |line| with it.
void NarrowAroundEdge(PixelBuffer& crop, EdgeLine& line) {
  const int w = crop.width();
  const int h = crop.height();
  const EdgeColumns columns = EdgeColumnsOf(line, h);
  const int64_t xMid = columns.mid;
  const int64_t halfWidth = std::max(std::abs(columns.top - columns.bottom), kMinHalfWidth);
  const auto left = static_cast<int>(std::max<int64_t>(xMid - halfWidth, 0));
  const auto right = static_cast<int>(std::min<int64_t>(xMid + halfWidth, w));
  line.a += line.b * left;
  PixelBuffer narrowed = CropBuffer(crop, left, 0, right, h - 1);
  if (!narrowed.isNull()) crop = std::move(narrowed);
}

// The edge's angle from vertical in degrees, from the slope of the line.
double TiltDegrees(double b) {
  const double tilt = std::atan(b) * (-180) / kTiltPi;
  return tilt > 0 ? tilt - 90 : tilt + 90;
}

// Raw edge-spread function: one sample per pixel, X the horizontal distance
// from the edge line plus 0.5; into the raw series, then sorted by X.
std::vector<float_XY0> RawEsf(const PixelBuffer& crop, const EdgeLine& line, ChartSeriesSink& chart) {
  const int w = crop.width();
  const int h = crop.height();
  chart.ClearSeries(kSeriesRawData);
  chart.ClearSeries(kSeriesSmooth);
  std::vector<float_XY0> samples;
  samples.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int r = 0; r < h; ++r) {
    const RGBTriple* row = Row(crop, r);
    const double edge = line.ColumnAt(r);
    for (int c = 0; c < w; ++c) samples.push_back(float_XY0{c - edge + 0.5, Luminance(row[c])});
  }
  chart.AddPoints(kSeriesRawData, samples, clRed);
  std::sort(samples.begin(), samples.end(),
            [](const float_XY0& p, const float_XY0& q) { return p.X < q.X; });
  return samples;
}

// The measurement's steps into |result|; false at the first that fails.
bool MeasureEdge(PixelBuffer& crop, ChartSeriesSink& chart, ResultLog& log, int unchangedPassLimit,
                 SfrResult& result) {
  const double start = TickMs();
  if (const std::optional<QString> problem = SizeAndTurnProblem(crop)) return Fail(result, log, *problem);
  log.Append(Fmt("ROI: %3d x %3d", crop.width(), crop.height()));
  log.SelectLast();

  EdgeLine line;
  if (!FitEdge(crop, line, log, result)) return false;
  NarrowAroundEdge(crop, line);
  result.tilt = TiltDegrees(line.b);
  log.Append(Fmt("Tilt Angle %3.2f", *result.tilt));

  std::vector<float_XY0> samples = RawEsf(std::as_const(crop), line, chart);
  log.SelectLast();
  result.smoothingPasses = SmoothEsf(samples, unchangedPassLimit, chart);
  if (!EvaluateEsf(samples, chart, log, result)) return false;

  const double x10 = result.point10->X;
  const double x90 = result.point90->X;
  const double seconds = (TickMs() - start) / 1000;
  if (x90 - x10 < kMinRise) return Fail(result, log, Fmt("Fail(delta 90p~10p<0.001) t:%3.2fsec", seconds));
  result.slope = std::abs((result.point10->Y - result.point90->Y) / (x10 - x90));
  result.rise = x90 - x10;
  result.seconds = seconds;
  return true;
}

}  // namespace

int SmoothEsf(std::vector<float_XY0>& samples, int unchangedPassLimit, ChartSeriesSink& chart) {
  const size_t n = samples.size();
  int previousCount = 0;
  int unchangedPasses = 0;  // never reset
  bool flagBefore = false;  // carries over from one pass to the next
  int passes = 0;
  for (;;) {
    ++passes;
    double largestDrop = 0;
    int count = 0;
    if (n >= 3) {
      // Rolling values: |before| is the old y(i-1), so the pass needs no copy.
      double before = samples[0].Y;
      for (size_t i = 1; i + 1 < n; ++i) {
        const double old = samples[i].Y;
        const double next = samples[i + 1].Y;
        const double smoothed = (0.5 * before + old + 0.5 * next) / 2;
        samples[i].Y = smoothed;
        largestDrop = std::max(largestDrop, smoothed - next);
        const bool flag = before > old;
        if (flag != flagBefore) ++count;
        flagBefore = flag;
        before = old;
      }
    }
    chart.ClearSeries(kSeriesSmooth);
    if (count == previousCount) {
      if (++unchangedPasses > unchangedPassLimit) break;
    } else {
      previousCount = count;
    }
    if (count >= 5) continue;
    if (largestDrop < 3) break;
  }
  return passes;
}

bool EvaluateEsf(std::vector<float_XY0>& samples, ChartSeriesSink& chart, ResultLog& log, SfrResult& result) {
  chart.ClearSeries(kSeries1090);
  if (!CentreOnEdge(samples, log, result)) return false;
  const EsfPlateaus plateaus = PlateausOf(samples);
  if (PlateausTooClose(plateaus)) log.Append(kNotValidMtfPattern);  // a warning only
  if (plateaus.bright == plateaus.dark) return Fail(result, log, "Fail(dark and bright plateau equal)");
  Normalise(samples, plateaus, chart);
  Extremes extremes;
  if (!Shoots(samples, plateaus.quarter, log, result, extremes)) return false;
  return TenAndNinetyPercentPoints(samples, extremes, chart, log, result);
}

SfrResult SFR_edge_rise(PixelBuffer& crop, ChartSeriesSink& chart, ResultLog& log, int unchangedPassLimit) {
  SfrResult result;
  MeasureEdge(crop, chart, log, unchangedPassLimit, result);
  return result;
}

std::optional<double> RisePerPictureHeight(const SfrResult& result, int mainHeight) {
  if (!result.rise) return std::nullopt;
  return mainHeight / *result.rise;
}

SfrResult RunSfrCommand(PixelBuffer& crop, QSize mainImage, ChartSeriesSink& chart, ResultLog& log) {
  log.Append("");
  log.Append(Fmt("%4dx%4d pixels (WxH)", mainImage.width(), mainImage.height()));
  const SfrResult result = SFR_edge_rise(crop, chart, log, 1);
  ReportSfr(result, mainImage.height(), log);
  return result;
}

void ReportSfr(const SfrResult& result, int mainHeight, ResultLog& log) {
  if (!result.Ok()) {
    log.Append("Fail: not a valid pattern");
    return;
  }
  log.Append(Fmt("dy/dt:%3.2f ", *result.slope));
  log.Append(Fmt("10~90%% rise=%8.3f", *result.rise));
  log.Append(Fmt("           =%8.3f per PH", *RisePerPictureHeight(result, mainHeight)));
  log.Append(Fmt("Calt time:%3.2fsec", *result.seconds));
  log.SelectLast();
  log.Append("-------------------------------");
}
