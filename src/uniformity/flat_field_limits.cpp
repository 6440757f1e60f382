/*
 * Reads the flat-field limits from the [flat field] section of a settings file and tests a
 * measured result against them. Each key gives one optional limit: an empty or missing key leaves
 * that limit unset, while a value that is not a non-negative number throws a SettingsError.
 * ApplyFlatFieldLimits writes one PASS/FAIL verdict line per limit that is set, in the field order
 * of FlatFieldLimits.
 */
#include <cmath>

#include "base/error.h"
#include "base/ini_file.h"
#include "base/numbers.h"
#include "uniformity/flat_field.h"

const char* const kFlatFieldSection = "flat field";

namespace {

QString Setting(const IniFile& ini, const char* key) {
  // Surrounding whitespace is trimmed, so a key holding only blanks counts as unset.
  return ini.ReadString(kFlatFieldSection, key, "").trimmed();
}

[[noreturn]] void Unusable(const IniFile& ini, const char* key, const QString& value, const char* what) {
  // The message names the file, section, key and value, as in "path: [flat field] key=abc is not a
  // number of 0 or more".
  throw SettingsError(QString("%1: [%2] %3=%4 is not %5").arg(ini.Path(), kFlatFieldSection, key, value, what));
}

std::optional<double> NumberLimit(const IniFile& ini, const char* key) {
  const QString text = Setting(ini, key);
  if (text.isEmpty()) return std::nullopt;
  double value = 0;
  // NaN, infinities and negative values are refused along with text that does not parse.
  if (!ParseDouble(text, value) || !std::isfinite(value) || value < 0)
    Unusable(ini, key, text, "a number of 0 or more");
  return value;
}

std::optional<int> CountLimit(const IniFile& ini, const char* key) {
  const QString text = Setting(ini, key);
  if (text.isEmpty()) return std::nullopt;
  int value = 0;
  if (!ParseInt32(text, value) || value < 0) Unusable(ini, key, text, "a whole number of 0 or more");
  return value;
}

LimitVerdict AtMost(const char* name, std::optional<double> figure, double limit, const char* format) {
  // A figure that was not measured fails the limit and still prints the limit's value.
  if (!figure) return {false, Fmt("FAIL %s: not measured (limit %s)", name, Fmt(format, limit).toLatin1().constData())};
  const bool pass = *figure <= limit;
  // A passing line reads, for example, "PASS colour shading 1.23 % <= 2.00 %"; "%%" in the format
  // becomes "%".
  return {pass, QString("%1 %2 %3 <= %4")
                    .arg(pass ? "PASS" : "FAIL", name, Fmt(format, *figure), Fmt(format, limit))};
}

}  // namespace

bool FlatFieldLimits::Any() const {
  // True when at least one of the six limits is set.
  return minCornerRatio || maxCentreOffset || maxColourShading || maxStuckPixels || maxBlemishes ||
         maxBlemishContrast;
}

FlatFieldLimits ReadFlatFieldLimits(const QString& path) {
  const IniFile ini(path);
  FlatFieldLimits limits;
  limits.minCornerRatio = NumberLimit(ini, "min_corner_ratio");
  limits.maxCentreOffset = NumberLimit(ini, "max_centre_offset");
  limits.maxColourShading = NumberLimit(ini, "max_colour_shading");
  limits.maxStuckPixels = CountLimit(ini, "max_stuck_pixels");
  limits.maxBlemishes = CountLimit(ini, "max_blemishes");
  limits.maxBlemishContrast = NumberLimit(ini, "max_blemish_contrast");
  return limits;
}

void ApplyFlatFieldLimits(FlatFieldResult& result, const FlatFieldLimits& limits) {
  result.verdicts.clear();
  // The old verdicts are cleared first, so applying limits again does not add duplicates; a failed
  // result is left with none.
  if (!result.Ok()) return;
  if (limits.minCornerRatio) {
    const double ratio = result.shading->minCornerRatio;
    // The corner ratio is a lower limit, so it is tested with >= rather than through AtMost.
    const bool pass = ratio >= *limits.minCornerRatio;
    result.verdicts.push_back({pass, Fmt("%s min corner ratio %4.3f >= %4.3f", pass ? "PASS" : "FAIL", ratio,
                                         *limits.minCornerRatio)});
  }
  if (limits.maxCentreOffset) {
    std::optional<double> offset;
    // The offset is the distance from the frame centre: dx 3 and dy 4 give 5 px. Without an
    // optical centre the offset stays empty and the limit fails.
    if (result.opticalCentre) offset = std::hypot(result.opticalCentre->dx, result.opticalCentre->dy);
    result.verdicts.push_back(AtMost("optical centre offset", offset, *limits.maxCentreOffset, "%.1f px"));
  }
  if (limits.maxColourShading)
    result.verdicts.push_back(AtMost("colour shading", result.colourShading->MaxDeviation(),
                                     *limits.maxColourShading, "%.2f %%"));
  if (limits.maxStuckPixels)
    result.verdicts.push_back(
        AtMost("stuck pixels", static_cast<double>(result.stuckPixels.size()), *limits.maxStuckPixels, "%.0f"));
  if (limits.maxBlemishes)
    result.verdicts.push_back(
        AtMost("blemishes", static_cast<double>(result.blemishes.size()), *limits.maxBlemishes, "%.0f"));
  if (limits.maxBlemishContrast) {
    double largest = 0;
    // With no blemishes the largest contrast is 0, which passes any limit that could be read.
    for (const Blemish& b : result.blemishes) largest = std::max(largest, b.contrast);
    result.verdicts.push_back(AtMost("largest blemish contrast", largest, *limits.maxBlemishContrast, "%.2f %%"));
  }
}
