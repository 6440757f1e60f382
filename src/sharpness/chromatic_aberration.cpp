/*
 * Measures chromatic aberration on a slanted edge. MeasureChromaticAberration turns the region
 * with CheckSizeAndTurn and fits the edge on the luminance. It then fits it again on a grey copy
 * of each channel, and each shift is the full-colour top-row column minus that channel's. Bitmaps
 * are written along the way when a folder is given, and a failed write only adds a log line.
 * RunChromaticAberration appends the result line after the measurement's own messages and selects
 * it.
 */
#include "sharpness/chromatic_aberration.h"

#include <QDir>

#include "base/error.h"
#include "base/numbers.h"
#include "base/tick_counter.h"
#include "imaging/buffer_ops.h"
#include "imaging/image_file.h"
#include "sharpness/edge_geometry.h"

std::optional<double> EdgeTopColumn(const PixelBuffer& region, ResultLog& log) {
  EdgeLine line;
  switch (FitEdgeLine(region, line)) {
    // ColumnAt(0) is -a / b, left unrounded. b is never 0 here, because FitEdgeLine returns Ok
    // only for |b| between 2 and 180.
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

// Writes |buffer| as the bitmap |name| into |folder| (nothing without a
// folder); a failure is a log line, not the end of the measurement.
void WriteBitmap(const PixelBuffer& buffer, const QString& folder, const char* name, ResultLog& log) {
  if (folder.isEmpty()) return;
  try {
    WritePixelBuffer(QDir(folder).filePath(QString::fromLatin1(name)), buffer, -1);
  } catch (const SnipviewError& error) {
    log.Append(error.Message());
  }
}

std::optional<double> ChannelEdgeTopColumn(const PixelBuffer& turned, Channel channel, const QString& bitmapFolder,
                                           ResultLog& log) {
  // Each channel is greyed in its own copy, so the turned region stays the same for the next
  // channel's fit.
  PixelBuffer single = turned.copy();
  int max = 0, min = 0, ms = 0;
  ChannelToGray(single, channel, max, min, ms);
  const char* name = channel == Channel::Red ? "R.bmp" : channel == Channel::Green ? "G.bmp" : "B.bmp";
  WriteBitmap(single, bitmapFolder, name, log);
  return EdgeTopColumn(single, log);
}

std::optional<double> Shift(const std::optional<double>& full, const std::optional<double>& channel) {
  // A failed fit on either side leaves that shift empty, which makes Ok() false and turns the
  // result line into the failure text.
  if (!full || !channel) return std::nullopt;
  return *full - *channel;
}

}  // namespace

ChromaticAberration MeasureChromaticAberration(PixelBuffer& region, ResultLog& log, const QString& bitmapFolder) {
  const double start = TickMs();
  ChromaticAberration ca;
  if (CheckSizeAndTurn(region, log)) {
    WriteBitmap(region, bitmapFolder, "old.bmp", log);
    const std::optional<double> full = EdgeTopColumn(region, log);
    // Every channel is fitted even after a failed fit, so that each logs.
    const std::optional<double> red = ChannelEdgeTopColumn(region, Channel::Red, bitmapFolder, log);
    const std::optional<double> green = ChannelEdgeTopColumn(region, Channel::Green, bitmapFolder, log);
    const std::optional<double> blue = ChannelEdgeTopColumn(region, Channel::Blue, bitmapFolder, log);
    ca.shiftR = Shift(full, red);
    ca.shiftG = Shift(full, green);
    ca.shiftB = Shift(full, blue);
  }
  // The time is taken even when the region is refused, and then covers only the check.
  ca.milliseconds = TickMs() - start;
  return ca;
}

QString ChromaticAberrationLine(const ChromaticAberration& ca) {
  if (!ca.Ok()) return "Chromatic aberration not measured";
  // milliseconds / 1000 prints seconds, e.g. 250 ms gives t:0.250.
  return Fmt("R:%1.3f, G:%1.3f, B:%1.3f (t:%1.3f)", *ca.shiftR, *ca.shiftG, *ca.shiftB, ca.milliseconds / 1000);
}

ChromaticAberration RunChromaticAberration(PixelBuffer& region, ResultLog& log, const QString& bitmapFolder) {
  const ChromaticAberration ca = MeasureChromaticAberration(region, log, bitmapFolder);
  log.Append(ChromaticAberrationLine(ca));
  log.SelectLast();
  return ca;
}
