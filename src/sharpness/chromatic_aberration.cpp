#include "sharpness/chromatic_aberration.h"

#include "base/numbers.h"
#include "base/tick_counter.h"
#include "imaging/buffer_ops.h"
#include "sharpness/edge_geometry.h"

std::optional<double> EdgeTopColumn(const PixelBuffer& region, ResultLog& log) {
  EdgeLine line;
  switch (FitEdgeLine(region, line)) {
    case EdgeFitResult::Ok: return line.ColumnAt(0);
    case EdgeFitResult::RowWithoutStep: log.Append("check error no black and white on same row"); break;
    case EdgeFitResult::SlopeOutOfRange:
      log.Append("Slope not in reasonable range");
      log.Append(Fmt("Slope b=%4.2f", line.b));
      break;
  }
  return std::nullopt;
}

namespace {

std::optional<double> ChannelEdgeTopColumn(const PixelBuffer& turned, Channel channel, ResultLog& log) {
  PixelBuffer single = turned.copy();
  int max = 0, min = 0, ms = 0;
  ChannelToGray(single, channel, max, min, ms);
  return EdgeTopColumn(single, log);
}

std::optional<double> Shift(const std::optional<double>& full, const std::optional<double>& channel) {
  if (!full || !channel) return std::nullopt;
  return *full - *channel;
}

}  // namespace

ChromaticAberration MeasureChromaticAberration(PixelBuffer& region, ResultLog& log) {
  const double start = TickMs();
  ChromaticAberration ca;
  if (CheckSizeAndTurn(region, log)) {
    const std::optional<double> full = EdgeTopColumn(region, log);
    // Every channel is fitted even after a failed fit, so that each logs.
    const std::optional<double> red = ChannelEdgeTopColumn(region, Channel::Red, log);
    const std::optional<double> green = ChannelEdgeTopColumn(region, Channel::Green, log);
    const std::optional<double> blue = ChannelEdgeTopColumn(region, Channel::Blue, log);
    ca.shiftR = Shift(full, red);
    ca.shiftG = Shift(full, green);
    ca.shiftB = Shift(full, blue);
  }
  ca.milliseconds = TickMs() - start;
  return ca;
}

QString ChromaticAberrationLine(const ChromaticAberration& ca) {
  if (!ca.Ok()) return "Chromatic aberration not measured";
  return Fmt("R:%1.3f, G:%1.3f, B:%1.3f (t:%1.3f)", *ca.shiftR, *ca.shiftG, *ca.shiftB, ca.milliseconds / 1000);
}

ChromaticAberration RunChromaticAberration(PixelBuffer& region, ResultLog& log) {
  const ChromaticAberration ca = MeasureChromaticAberration(region, log);
  log.Append(ChromaticAberrationLine(ca));
  log.SelectLast();
  return ca;
}
