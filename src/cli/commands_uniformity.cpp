/*
 * Runs the flat-field tests for the command-line tool. LimitsOf picks the limits, FlatField
 * measures the crop area, applies the limits and logs the report, and ValuesOf turns the same
 * result into the JSON values. The limits are read before the image, so a bad settings file stops
 * the run before any image work.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "base/file_access.h"
#include "base/settings_location.h"
#include "cli/cli.h"
#include "uniformity/flat_field.h"

namespace {

using Json = nlohmann::ordered_json;

// The limits of --settings FILE (which must exist) or of the program's
// settings file (none when it is missing).
FlatFieldLimits LimitsOf(const CliRequest& request) {
  // Without --settings the limits come from the settings file found for a program named "snipview"
  // in the executable's folder; when that file does not exist the default limits are used instead
  // of failing.
  if (request.settingsFile.isEmpty()) {
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath("snipview");
    const QString path = ProgramSettingsFiles(program).settingsPath;
    return QFileInfo(path).isFile() ? ReadFlatFieldLimits(path) : FlatFieldLimits{};
  }
  // An explicit settings file must exist and be a regular file; a missing path or a folder gives a
  // usage error.
  const FileKind kind = KindOfFile(request.settingsFile);
  if (kind == FileKind::Missing) throw CliUsageError("settings file \"" + request.settingsFile + "\" not found");
  if (kind != FileKind::Regular)
    throw CliUsageError("settings file \"" + request.settingsFile + "\": " + NotRegularFileReason(kind));
  return ReadFlatFieldLimits(request.settingsFile);
}

Json ColourShadingJson(const ColourShading& c) {
  return {{"r_g", c.maxRedDeviation}, {"b_g", c.maxBlueDeviation}, {"columns", c.columns}, {"rows", c.rows},
          {"r_g_zones", c.redToGreen}, {"b_g_zones", c.blueToGreen}};
}

Json ValuesOf(const FlatFieldResult& r) {
  Json values;
  values["failure"] = r.failure ? Json(FlatFieldFailureText(*r.failure).toStdString()) : Json();
  // The shading keys are left out entirely when there is no shading result, while optical_centre
  // and colour_shading below stay present as null.
  if (r.shading) {
    values["corners"] = r.shading->cornerRatios;
    values["min_corner_ratio"] = r.shading->minCornerRatio;
    values["centre_box"] = r.shading->centreBox;
    values["falloff_tl_br"] = r.shading->diagonalDown;
    values["falloff_tr_bl"] = r.shading->diagonalUp;
  }
  const std::optional<OpticalCentre>& c = r.opticalCentre;
  values["optical_centre"] = c ? Json{{"x", c->x}, {"y", c->y}, {"dx", c->dx}, {"dy", c->dy}} : Json();
  values["colour_shading"] = r.colourShading ? ColourShadingJson(*r.colourShading) : Json();
  values["defects"] = Json::array();
  for (const StuckPixel& p : r.stuckPixels)
    values["defects"].push_back({{"x", p.x}, {"y", p.y}, {"kind", DefectKindName(p.kind).toStdString()}});
  values["blemishes"] = Json::array();
  for (const Blemish& b : r.blemishes)
    values["blemishes"].push_back({{"x", b.x}, {"y", b.y}, {"diameter", b.diameter}, {"contrast", b.contrast},
                                   {"kind", b.dark ? "dark" : "bright"}});
  values["limits"] = Json::array();
  for (const LimitVerdict& v : r.verdicts) values["limits"].push_back(v.line.toStdString());
  // Taken from the result after ApplyFlatFieldLimits has added its verdicts, independent of the
  // run's ok flag.
  values["pass"] = r.Pass();
  return values;
}

// The flat-field tests of the crop area (the whole image without --crop).
// A failed limit is a measured result: the run succeeds with "pass" false.
CliResult FlatField(const CliRequest& request) {
  const FlatFieldLimits limits = LimitsOf(request);
  const PixelBuffer image = ReadInputImage(request.arguments.at(0));
  FlatFieldResult flat = MeasureFlatField(CropPaneOf(request, image));
  // Must run before ReportFlatField and ValuesOf, which print the verdicts it adds to flat.
  ApplyFlatFieldLimits(flat, limits);
  StringListLog log;
  ReportFlatField(flat, log);

  CliResult result;
  result.ok = flat.Ok();
  if (!flat.Ok()) result.failure = FlatFieldFailureText(*flat.failure);
  result.lines = log.Lines();
  result.values = ValuesOf(flat);
  return result;
}

}  // namespace

std::vector<CliCommand> UniformityCliCommands() {
  return {
      {"flatfield", "IMAGE",
       "flat-field tests of the crop area: corner shading, optical centre, colour shading, stuck pixels, blemishes, "
       "PASS/FAIL against the limits of [flat field]",
       1, 1, {}, {}, FlatField},
  };
}
