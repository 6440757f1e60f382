#include "sharpness/sfr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "base/numbers.h"
#include "base/tick_counter.h"
#include "imaging/buffer_ops.h"
#include "sharpness/edge_geometry.h"

namespace {

const char* const kNotValid = "not a valid MTF pattern";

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

bool EvaluateEsf(std::vector<float_XY0>& samples, ChartSeriesSink& chart, ResultLog& log,
                 SfrDetails& details) {
  // Centring on the zero crossing of X.
  chart.ClearSeries(kSeries1090);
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
  if (keepTo < keepFrom) {
    log.Append("Fail(no sample left of the edge)");
    return false;
  }
  samples.erase(samples.begin() + keepTo + 1, samples.end());
  samples.erase(samples.begin(), samples.begin() + keepFrom);

  // Plateaus.
  const auto n = static_cast<int64_t>(samples.size());
  const int64_t q = Trunc((n - 1) / 4.0);
  double low = 0;
  for (int64_t i = 0; i <= q; ++i) low += samples[i].Y;
  low /= static_cast<double>(q + 1);
  double high = 0;
  for (int64_t i = 3 * q; i < n; ++i) high += samples[i].Y;
  high /= static_cast<double>(n - 3 * q);
  if (std::abs(low - high) < 50) log.Append(kNotValid);  // a warning only
  if (high == low) {
    log.Append("Fail(dark and bright plateau equal)");
    return false;
  }

  // Normalisation.
  for (float_XY0& sample : samples) sample.Y = (sample.Y - low) / (high - low);
  chart.ClearSeries(kSeriesSmooth);
  chart.AddPoints(kSeriesSmooth, samples, clBlue);

  // Under- and overshoot between the plateaus; the first occurrence wins.
  double maximum = 0;
  double minimum = 255;
  int64_t maxIndex = -1;
  int64_t minIndex = -1;
  for (int64_t i = q; i <= 3 * q; ++i) {
    if (samples[i].Y > maximum) {
      maximum = samples[i].Y;
      maxIndex = i;
    }
    if (samples[i].Y < minimum) {
      minimum = samples[i].Y;
      minIndex = i;
    }
  }
  if (maxIndex < 0) {
    log.Append("Fail(no maximum above 0)");
    return false;
  }
  if (minIndex < 0) {
    log.Append("Fail(no minimum below 255)");
    return false;
  }
  details.undershoot = std::max(0.0, -minimum * 100);
  details.overshoot = std::max(0.0, (maximum - 1) * 100);
  log.Append(Fmt("under shoot %2.2f%%  over shoot: %2.2f%% ", *details.undershoot, *details.overshoot));

  // The 10 % and 90 % points: a provisional 10 % point walking up, the
  // 90 % point walking down from the maximum, then the 10 % point again
  // walking down from there.
  int64_t walkA = -1;
  for (int64_t i = minIndex; i <= maxIndex; ++i) {
    if (samples[i].Y > 0.1) {
      walkA = i;
      break;
    }
  }
  if (walkA < 0) {
    log.Append("Fail(no sample above 10%)");
    return false;
  }
  float_XY0 p10 = samples[walkA];
  int64_t walkB = -1;
  // The sample after i exists: i <= 3q < n - 1.
  for (int64_t i = maxIndex; i >= walkA; --i) {
    if (samples[i].Y < 0.9) {
      walkB = i;
      break;
    }
  }
  if (walkB < 0) {
    log.Append("Fail(no sample below 90%)");
    return false;
  }
  const float_XY0 p90 = samples[walkB + 1];
  int64_t walkC = -1;
  for (int64_t i = walkB; i >= minIndex; --i) {
    if (samples[i].Y < p10.Y) {
      walkC = i;
      break;
    }
  }
  if (walkC < 0) {
    log.Append("Fail(no sample below the 10% point)");
    return false;
  }
  p10 = samples[walkC + 1];
  details.point10 = p10;
  details.point90 = p90;
  log.Append(Fmt("10~90%% rise= %2.3f pixels", std::abs(p10.X - p90.X)));
  chart.SetSeriesBrush(kSeries1090, clGreen);
  chart.AddPoint(kSeries1090, p10.X, p10.Y, clRed);
  chart.AddPoint(kSeries1090, p90.X, p90.Y, clRed);
  return true;
}

bool SFR_edge_rise(PixelBuffer& crop, ChartSeriesSink& chart, ResultLog& log,
                   int unchangedPassLimit, double& slope, double& rise, double& seconds,
                   SfrDetails* details) {
  SfrDetails scratch;
  SfrDetails& out = details ? *details : scratch;
  out = SfrDetails{};
  const double start = TickMs();
  slope = -1;
  rise = -1;
  seconds = 0;

  if (!CheckSizeAndTurn(crop, log)) return false;
  int w = crop.width();
  int h = crop.height();
  log.Append(Fmt("ROI: %3d x %3d", w, h));
  log.SelectLast();

  EdgeLine line;
  switch (FitEdgeLine(crop, line)) {
    case EdgeFitResult::Ok: break;
    case EdgeFitResult::RowWithoutStep:
      log.Append("check error no black and white on same row");
      return false;
    case EdgeFitResult::SlopeOutOfRange:
      log.Append("Slope not in reasonable range");
      log.Append(Fmt("Slope b=%4.1f", line.b));
      return false;
  }
  const double b = line.b;
  double a = line.a;

  // Narrowing around the edge; the last row is not kept.
  const EdgeColumns columns = EdgeColumnsOf(line, h);
  const int64_t xMid = columns.mid;
  int64_t halfWidth = std::abs(columns.top - columns.bottom);
  if (halfWidth <= 10) halfWidth = 10;
  const auto left = static_cast<int>(std::max<int64_t>(xMid - halfWidth, 0));
  const auto right = static_cast<int>(std::min<int64_t>(xMid + halfWidth, w));
  a += b * left;
  PixelBuffer narrowed = CropBuffer(crop, left, 0, right, h - 1);
  if (!narrowed.isNull()) crop = std::move(narrowed);
  w = crop.width();
  h = crop.height();

  double tilt = std::atan(b) * (-180) / 3.14159;
  tilt = tilt > 0 ? tilt - 90 : tilt + 90;
  out.tilt = tilt;
  log.Append(Fmt("Tilt Angle %3.2f", tilt));

  // Raw edge-spread function: one sample per pixel, X the horizontal
  // distance from the edge line plus 0.5.
  chart.ClearSeries(kSeriesRawData);
  chart.ClearSeries(kSeriesSmooth);
  std::vector<float_XY0> samples;
  samples.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int r = 0; r < h; ++r) {
    const RGBTriple* row = Row(std::as_const(crop), r);
    const double edge = (r - a) / b;
    for (int c = 0; c < w; ++c) samples.push_back(float_XY0{c - edge + 0.5, Luminance(row[c])});
  }
  chart.AddPoints(kSeriesRawData, samples, clRed);

  std::sort(samples.begin(), samples.end(),
            [](const float_XY0& p, const float_XY0& q) { return p.X < q.X; });
  log.SelectLast();

  out.smoothingPasses = SmoothEsf(samples, unchangedPassLimit, chart);
  if (!EvaluateEsf(samples, chart, log, out)) return false;

  const double x10 = out.point10->X;
  const double x90 = out.point90->X;
  seconds = (TickMs() - start) / 1000;
  if (x90 - x10 < 0.001) {
    log.Append(Fmt("Fail(delta 90p~10p<0.001) t:%3.2fsec", seconds));
    return false;
  }
  slope = std::abs((out.point10->Y - out.point90->Y) / (x10 - x90));
  rise = x90 - x10;
  return true;
}


SfrCommandResult RunSfrCommand(PixelBuffer& crop, QSize mainImage, ChartSeriesSink& chart,
                               ResultLog& log) {
  SfrCommandResult result;
  log.Append("");
  log.Append(Fmt("%4dx%4d pixels (WxH)", mainImage.width(), mainImage.height()));
  LastLineLog routineLog(log);
  double slope = -1;
  double rise = -1;
  result.ok = SFR_edge_rise(crop, chart, routineLog, 1, slope, rise, result.seconds, &result.details);
  if (!result.ok) {
    result.failure = routineLog.LastLine();
    log.Append("Fail: not a valid pattern");
    return result;
  }
  result.slope = slope;
  result.rise = rise;
  result.perPictureHeight = mainImage.height() / rise;
  log.Append(Fmt("dy/dt:%3.2f ", slope));
  log.Append(Fmt("10~90%% rise=%8.3f", rise));
  log.Append(Fmt("           =%8.3f per PH", *result.perPictureHeight));
  log.Append(Fmt("Calt time:%3.2fsec", result.seconds));
  log.SelectLast();
  log.Append("-------------------------------");
  return result;
}
