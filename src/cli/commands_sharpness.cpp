#include "cli/cli.h"
#include "sharpness/chart_series_sink.h"
#include "sharpness/esfr.h"
#include "sharpness/sfr.h"

namespace {

// The SFR command on the crop area of an image; the whole image plays the
// main image, whose height gives the "per PH" figure.
CliResult Sfr(const CliRequest& request) {
  const PixelBuffer image = ReadInputImage(request.arguments.at(0));
  PixelBuffer crop = CropPaneOf(request, image);
  StringListLog log;
  ChartSeriesRecord chart;
  const SfrCommandResult sfr = RunSfrCommand(crop, image.size(), chart, log);

  CliResult result;
  result.ok = sfr.ok;
  result.failure = sfr.failure;
  result.lines = log.Lines();
  nlohmann::ordered_json& values = result.values;
  values["rise"] = NumberOrNull(sfr.rise);
  values["slope"] = NumberOrNull(sfr.slope);
  const SfrDetails& d = sfr.details;
  if (d.tilt) values["tilt"] = *d.tilt;
  if (d.undershoot) values["undershoot"] = *d.undershoot;
  if (d.overshoot) values["overshoot"] = *d.overshoot;
  if (sfr.perPictureHeight) values["per_ph"] = *sfr.perPictureHeight;
  if (d.point10 && d.point90) {
    values["point10"] = {d.point10->X, d.point10->Y};
    values["point90"] = {d.point90->X, d.point90->Y};
  }
  nlohmann::ordered_json esf = nlohmann::ordered_json::array();
  for (const float_XY0& p : chart.At(kSeriesSmooth).points) esf.push_back({p.X, p.Y});
  values["esf"] = std::move(esf);
  return result;
}

nlohmann::ordered_json Optional(const std::optional<double>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json Pairs(const std::vector<float_XY0>& points) {
  nlohmann::ordered_json pairs = nlohmann::ordered_json::array();
  for (const float_XY0& p : points) pairs.push_back({p.X, p.Y});
  return pairs;
}

// The e-SFR of the crop area; the whole image plays the main image, whose
// height gives LW/PH. Figures not found are null.
CliResult Esfr(const CliRequest& request) {
  EsfrChannel channel = EsfrChannel::Luma;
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
  ReportEsfr(esfr, channel, crop.size(), image.height(), log);

  CliResult result;
  result.ok = esfr.Ok();
  result.lines = log.Lines();
  nlohmann::ordered_json& values = result.values;
  values["channel"] = EsfrChannelName(channel).toStdString();
  values["failure"] = esfr.failure ? nlohmann::ordered_json(EsfrFailureText(*esfr.failure).toStdString())
                                   : nlohmann::ordered_json(nullptr);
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
  values["orientation"] = esfr.Ok() ? nlohmann::ordered_json(esfr.vertical ? "vertical" : "horizontal")
                                    : nlohmann::ordered_json(nullptr);
  values["rise"] = Optional(esfr.rise);
  values["clipped"] = esfr.clipped;
  values["curve"] = Pairs(esfr.curve);
  values["esf"] = Pairs(esfr.esf);
  return result;
}

}  // namespace

std::vector<CliCommand> SharpnessCliCommands() {
  return {
      {"sfr", "IMAGE", "slanted-edge SFR of the crop area: the 10-90 % edge rise", 1, 1, {}, {}, Sfr},
      {"esfr", "[--channel luma|r|g|b] IMAGE",
       "e-SFR (ISO 12233) of the crop area: MTF50/30/10, MTF at Nyquist, angle, rise", 1, 1, {},
       {"--channel"}, Esfr},
  };
}
