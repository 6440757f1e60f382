#include "cli/cli.h"
#include "sharpness/chart_series_sink.h"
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

}  // namespace

std::vector<CliCommand> SharpnessCommands() {
  return {
      {"sfr", "IMAGE", "slanted-edge SFR of the crop area: the 10-90 % edge rise", 1, 1, {}, {}, Sfr},
  };
}
