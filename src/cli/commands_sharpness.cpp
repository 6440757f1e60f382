/*
 * Runs the sharpness measurements of the command-line tool on one input image and turns each
 * result into a CliResult holding log lines, an ok flag, a failure text and a JSON object of
 * values. Each handler reads the image and takes the crop area (or the whole image) through
 * CropPaneOf or CropAreaOf. It then runs its measurement with a StringListLog that collects the
 * printed lines, and copies the figures into ordered JSON, so keys keep their insertion order.
 * Finish builds the common part for handlers whose failure is the last logged line.
 * SharpnessCliCommands binds each command name and usage text to its handler.
 */
#include <QFileInfo>
#include <array>

#include "cli/cli.h"
#include "base/numbers.h"
#include "sharpness/chart_series_sink.h"
#include "sharpness/chromatic_aberration.h"
#include "sharpness/esfr.h"
#include "sharpness/sfr.h"
#include "sharpness/target_location.h"

namespace {

// The SFR command on the crop area of an image; the whole image plays the
// main image, whose height gives the "per PH" figure.
CliResult Sfr(const CliRequest& request) {
  // The uncropped image is kept because its size and height feed the per-picture-height figures,
  // while the measurement itself runs on the crop.
  const PixelBuffer image = ReadInputImage(request.arguments.at(0));
  PixelBuffer crop = CropPaneOf(request, image);
  StringListLog log;
  ChartSeriesRecord chart;
  // RunSfrCommand fills chart with its plotted series, and the "esf" array below is read back from
  // its smooth series, so the chart must stay alive until then.
  const SfrResult sfr = RunSfrCommand(crop, image.size(), chart, log);

  CliResult result;
  result.ok = sfr.Ok();
  // A success leaves the failure text empty rather than unset.
  result.failure = sfr.failure.value_or(QString());
  result.lines = log.Lines();
  nlohmann::ordered_json& values = result.values;
  values["rise"] = NumberOrNull(sfr.rise);
  values["slope"] = NumberOrNull(sfr.slope);
  // Tilt, undershoot and overshoot are written only when measured, so a reader must test for the
  // key; rise and slope are always present, as null when missing.
  if (sfr.tilt) values["tilt"] = *sfr.tilt;
  if (sfr.undershoot) values["undershoot"] = *sfr.undershoot;
  if (sfr.overshoot) values["overshoot"] = *sfr.overshoot;
  // per_ph appears only when RisePerPictureHeight yields a value for this rise and the whole
  // image's height.
  if (const std::optional<double> perPH = RisePerPictureHeight(sfr, image.height())) values["per_ph"] = *perPH;
  // The 10 % and 90 % points are written together or not at all, each as an [x, y] pair.
  if (sfr.point10 && sfr.point90) {
    values["point10"] = {sfr.point10->X, sfr.point10->Y};
    values["point90"] = {sfr.point90->X, sfr.point90->Y};
  }
  nlohmann::ordered_json esf = nlohmann::ordered_json::array();
  for (const float_XY0& p : chart.At(kSeriesSmooth).points) esf.push_back({p.X, p.Y});
  values["esf"] = std::move(esf);
  return result;
}

// Maps an empty optional to JSON null, so every e-SFR key is present whether or not its figure was
// found.
nlohmann::ordered_json Optional(const std::optional<double>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// Turns each point into a two-element [x, y] array; an empty list gives an empty array, not null.
nlohmann::ordered_json Pairs(const std::vector<float_XY0>& points) {
  nlohmann::ordered_json pairs = nlohmann::ordered_json::array();
  for (const float_XY0& p : points) pairs.push_back({p.X, p.Y});
  return pairs;
}

// The e-SFR of the crop area; the whole image plays the main image, whose
// height gives LW/PH. Figures not found are null.
CliResult Esfr(const CliRequest& request) {
  EsfrChannel channel = EsfrChannel::Luma;
  // The channel is checked before the image is read, so an unknown name such as "y" fails as a
  // usage error without loading anything.
  if (request.HasOption("--channel")) {
    const std::optional<EsfrChannel> parsed = ParseEsfrChannel(request.Option("--channel"));
    if (!parsed)
      throw CliUsageError("esfr: --channel must be luma, r, g or b, got \"" + request.Option("--channel") + "\"");
    channel = *parsed;
  }
  const PixelBuffer image = ReadInputImage(request.arguments.at(0));
  const PixelBuffer crop = CropPaneOf(request, image);
  const EsfrResult esfr = MeasureEsfr(crop, channel);
  StringListLog log;
  // ReportEsfr writes the text lines and the JSON below is built from the same EsfrResult, so both
  // show the same figures.
  ReportEsfr(esfr, channel, crop.size(), image.height(), log);

  CliResult result;
  result.ok = esfr.Ok();
  result.lines = log.Lines();
  if (!esfr.Ok()) result.failure = EsfrFailureText(*esfr.failure);
  nlohmann::ordered_json& values = result.values;
  values["channel"] = EsfrChannelName(channel).toStdString();
  // Unlike result.failure, this key is always present, null on success.
  values["failure"] = esfr.failure ? nlohmann::ordered_json(EsfrFailureText(*esfr.failure).toStdString())
                                   : nlohmann::ordered_json(nullptr);
  // Converts a found frequency to line widths per picture height of the whole image, keeping a
  // missing one missing.
  const auto lwph = [&](const std::optional<double>& f) {
    return f ? std::optional<double>(LinesPerPictureHeight(*f, image.height())) : std::nullopt;
  };
  values["mtf50"] = Optional(esfr.mtf50);
  values["mtf30"] = Optional(esfr.mtf30);
  values["mtf10"] = Optional(esfr.mtf10);
  values["lwph50"] = Optional(lwph(esfr.mtf50));
  values["lwph30"] = Optional(lwph(esfr.mtf30));
  values["lwph10"] = Optional(lwph(esfr.mtf10));
  values["mtf_nyquist"] = Optional(esfr.mtfNyquist);
  values["angle"] = Optional(esfr.angle);
  // A failed measurement gives null here, whatever value esfr.vertical holds.
  values["orientation"] = esfr.Ok() ? nlohmann::ordered_json(esfr.vertical ? "vertical" : "horizontal")
                                    : nlohmann::ordered_json(nullptr);
  values["rise"] = Optional(esfr.rise);
  values["clipped"] = esfr.clipped;
  values["curve"] = Pairs(esfr.curve);
  values["esf"] = Pairs(esfr.esf);
  return result;
}

nlohmann::ordered_json PointJson(QPoint p) { return {p.x(), p.y()}; }

// A result that failed with the last line it logged.
CliResult Finish(bool ok, const StringListLog& log) {
  CliResult result;
  result.ok = ok;
  result.lines = log.Lines();
  // On failure the last logged line becomes the failure text; with an empty log the failure stays
  // unset.
  if (!ok && !log.Lines().isEmpty()) result.failure = log.Lines().last();
  return result;
}

// "SFR_box_center" over the crop area (the whole image without --crop).
CliResult SfrBoxCentre(const CliRequest& request) {
  const PixelBuffer image = ReadInputImage(request.arguments.at(0));
  const QRect area = CropAreaOf(request, image);
  StringListLog log;
  const SfrBoxCenter box =
      FindSfrBoxCenter(image, 20, area.left(), area.top(), area.left() + area.width(), area.top() + area.height(), log);
  CliResult result = Finish(box.ok, log);
  result.values["center"] = box.ok ? PointJson(box.result) : nlohmann::ordered_json(nullptr);
  // The edge-map figures are written even when no centre was found, so a failed run still reports
  // them.
  result.values["edge_pixels"] = box.map.count;
  result.values["largest_step"] = box.map.largestStep;
  return result;
}

// "Search_Iden_Mark" from the crop area; the moved crop area follows the
// window's lines as the --crop that selects it.
CliResult IdenMark(const CliRequest& request) {
  const PixelBuffer image = ReadInputImage(request.arguments.at(0));
  const QRect area = CropAreaOf(request, image);
  StringListLog log;
  const QuietWindow found = SearchIdenMark(image, area, log);
  // Appended only on success, so it never becomes the failure text Finish takes from the last
  // line; the printed line can be passed back as the --crop option of a later run.
  if (found.ok) {
    log.Append(Fmt("--crop %d,%d,%d,%d", found.corner.x(), found.corner.y(), found.size.width(),
                   found.size.height()));
  }
  CliResult result = Finish(found.ok, log);
  // The same four numbers as the logged --crop line: corner x, corner y, width, height.
  result.values["crop"] = found.ok ? nlohmann::ordered_json({found.corner.x(), found.corner.y(),
                                                             found.size.width(), found.size.height()})
                                   : nlohmann::ordered_json(nullptr);
  result.values["center"] = found.ok ? PointJson(found.centre) : nlohmann::ordered_json(nullptr);
  return result;
}

// The per-channel thresholds of --threshold R,G,B, each 0..255; 20 each
// when not given.
std::array<int, 3> PeakThresholds(const CliRequest& request) {
  if (!request.HasOption("--threshold")) return {20, 20, 20};
  const QString text = request.Option("--threshold");
  const QStringList parts = text.split(',');
  std::array<int, 3> thresholds{};
  // Exactly three comma-separated parts are required, so "20,20" fails; the loop stops at the
  // first part that does not parse or lies outside 0..255, such as the 300 in "20,300,20".
  bool valid = parts.size() == 3;
  for (int i = 0; valid && i < 3; ++i)
    valid = ParseInt32(parts[i], thresholds[i]) && thresholds[i] >= 0 && thresholds[i] <= 255;
  if (!valid) throw CliUsageError("peak-edges: --threshold needs three integers R,G,B from 0 to 255, got \"" + text + "\"");
  return thresholds;
}

// "Peak_Edge_Detection" over the whole image; fails when no step exceeded
// the thresholds.
CliResult PeakEdgesCommand(const CliRequest& request) {
  const std::array<int, 3> t = PeakThresholds(request);
  const PixelBuffer image = ReadInputImage(request.arguments.at(0));
  // The thresholds go in R, G, B order.
  const PeakEdges peaks = FindPeakEdges(image, t[0], t[1], t[2], nullptr);
  StringListLog log;
  LogPeakEdges(peaks, t[0], t[1], t[2], log);
  // Success is tied to a centroid having been found; the count, largest red step and timing are
  // reported either way.
  CliResult result = Finish(peaks.centroid.has_value(), log);
  result.values["thresholds"] = {t[0], t[1], t[2]};
  result.values["peak_count"] = peaks.count;
  result.values["max_delta"] = peaks.largestRedStep;
  result.values["milliseconds"] = peaks.milliseconds;
  result.values["centroid"] = peaks.centroid ? nlohmann::ordered_json({peaks.centroid->x(), peaks.centroid->y()})
                                             : nlohmann::ordered_json(nullptr);
  return result;
}

CliResult ChromaticAberrationCommand(const CliRequest& request) {
  const PixelBuffer image = ReadInputImage(request.arguments.at(0));
  PixelBuffer region = CropPaneOf(request, image);
  StringListLog log;
  const QString bitmapFolder = request.Option("--bitmaps");
  // Only a given folder is checked, and this happens after the image is read but before the
  // measurement runs.
  if (request.HasOption("--bitmaps") && !QFileInfo(bitmapFolder).isDir())
    throw CliUsageError("--bitmaps needs an existing folder, got \"" + bitmapFolder + "\"");
  const ChromaticAberration ca = RunChromaticAberration(region, log, bitmapFolder);
  CliResult result;
  result.ok = ca.Ok();
  result.lines = log.Lines();
  // On failure the second-to-last log line becomes the failure text when there are at least two
  // lines; with a single line, that line is used.
  if (!ca.Ok()) result.failure = log.Lines().size() > 1 ? log.Lines()[log.Lines().size() - 2] : log.Lines().last();
  result.values["shift_r"] = NumberOrNull(ca.shiftR);
  result.values["shift_g"] = NumberOrNull(ca.shiftG);
  result.values["shift_b"] = NumberOrNull(ca.shiftB);
  // The reported seconds come from the measured milliseconds divided by 1000.
  result.values["seconds"] = ca.milliseconds / 1000;
  return result;
}

}  // namespace

// Each entry binds a command name and its usage text to one of the handlers above; the option
// names listed for esfr, peak-edges and chromatic-aberration are the ones those handlers read.
std::vector<CliCommand> SharpnessCliCommands() {
  return {
      {"sfr", "IMAGE", "slanted-edge SFR of the crop area: the 10-90 % edge rise", 1, 1, {}, {}, Sfr},
      {"esfr", "[--channel luma|r|g|b] IMAGE",
       "e-SFR (ISO 12233) of the crop area: MTF50/30/10, MTF at Nyquist, angle, rise", 1, 1, {},
       {"--channel"}, Esfr},
      {"sfr-box-center", "IMAGE", "centre of the box of slanted edges in the crop area (SFR_box_center)", 1, 1, {}, {},
       SfrBoxCentre},
      {"iden-mark", "IMAGE", "moves the crop area onto the nearby neutral window with most structure", 1, 1, {}, {},
       IdenMark},
      {"peak-edges", "[--threshold R,G,B] IMAGE", "pixels of the whole image with a step above the thresholds", 1, 1,
       {}, {"--threshold"}, PeakEdgesCommand},
      {"chromatic-aberration", "[--bitmaps FOLDER] IMAGE",
       "shifts of the red, green and blue edges from the full-colour edge (--bitmaps: writes old.bmp, R.bmp, G.bmp, "
       "B.bmp there)",
       1, 1, {}, {"--bitmaps"}, ChromaticAberrationCommand},
  };
}
