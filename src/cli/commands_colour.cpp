/*
 * Commands for colour: an 8-bit RGB colour to L*a*b* and back, the CIE differences between two
 * L*a*b* colours, and colour SNR statistics of an image patch. Each command parses and
 * range-checks its arguments in order, so the first bad one is reported. It then runs a logging
 * function of the colour library into a StringListLog and returns those lines together with JSON
 * values of the same figures. ColourCliCommands registers each command with an exact argument
 * count.
 */
#include <cmath>
#include <limits>

#include "base/numbers.h"
#include "cli/cli.h"
#include "colour/colour_report.h"
#include "colour/conversions.h"
#include "colour/differences.h"

namespace {

// A component of an L*a*b* colour, which is held in 32 bits, within
// |low|..|high|.
float LabArgument(const CliRequest& request, int index, const char* name,
                  double low = -std::numeric_limits<double>::infinity(),
                  double high = std::numeric_limits<double>::infinity()) {
  // The text must parse as a double and stay finite after narrowing to float, so "1e39" is refused
  // although it parses. The range is then checked on the double; with the default infinite bounds
  // only finiteness applies. For example, L "100.5" against 0..100 is refused.
  const QString& text = request.arguments.at(index);
  double value = 0;
  if (!ParseDouble(text, value) || !std::isfinite(static_cast<float>(value)))
    throw CliUsageError(request.command + ": " + name + " must be a number, got \"" + text + "\"");
  if (value < low || value > high)
    throw CliUsageError(request.command + ": " + name + QString(" must be from %1 to %2, got \"").arg(low).arg(high) +
                        text + "\"");
  return static_cast<float>(value);
}

// None of the three components is bounded here, unlike lab-to-rgb, where L must lie from 0 to 100;
// names must hold three entries.
TCIE_Lab LabArguments(const CliRequest& request, int first, const char* names[3]) {
  // One after the other, so that the first bad one is named.
  const float L = LabArgument(request, first, names[0]);
  const float a = LabArgument(request, first + 1, names[1]);
  const float b = LabArgument(request, first + 2, names[2]);
  return {L, a, b};
}

CliResult Lab(const CliRequest& request) {
  // One after the other, so that the first bad one is named.
  const int r = IntegerArgument(request, 0, "R", 0, 255);
  const int g = IntegerArgument(request, 1, "G", 0, 255);
  const int b = IntegerArgument(request, 2, "B", 0, 255);
  StringListLog log;
  // Logs the conversion line and returns the L*a*b* value that the JSON reports.
  const TCIE_Lab lab = LogRgbToLab(log, r, g, b);
  CliResult result;
  result.lines = log.Lines();
  result.values = LabJson(lab);
  return result;
}

CliResult LabToRgb(const CliRequest& request) {
  // Lightness has its scale; a and b are open-ended.
  const float L = LabArgument(request, 0, "L", 0, 100);
  const float a = LabArgument(request, 1, "a");
  const float b = LabArgument(request, 2, "b");
  const TCIE_Lab lab{L, a, b};
  StringListLog log;
  LogLabToRgb(log, lab);
  CliResult result;
  result.lines = log.Lines();
  // "bytes" are the channels of the packed colour, while "rgb" holds the channels LabToRgbGray
  // gives, so the two can differ in form.
  const PackedColor packed = LabToColor(lab);
  result.values["bytes"] = {PackedRed(packed), PackedGreen(packed), PackedBlue(packed)};
  result.values["rgb"] = ChannelJson(LabToRgbGray(lab));
  return result;
}

CliResult DeltaE(const CliRequest& request) {
  const char* first[3] = {"L1", "a1", "b1"};
  const char* second[3] = {"L2", "a2", "b2"};
  // Arguments 0 to 2 are the first colour and 3 to 5 the second; the log order E00, E94, C00
  // matches the values.
  const TCIE_Lab one = LabArguments(request, 0, first);
  const TCIE_Lab two = LabArguments(request, 3, second);
  StringListLog log;
  LogDeltaE00(log, one, two);
  LogDeltaE94(log, one, two);
  LogDeltaC00(log, one, two);
  CliResult result;
  result.lines = log.Lines();
  result.values["E00"] = DeltaE00(one, two);
  result.values["E94"] = DeltaE94(one, two);
  result.values["C00"] = DeltaC00(one, two);
  return result;
}

PixelBuffer PatchOf(const CliRequest& request) {
  return CropPaneOf(request, ReadInputImage(request.arguments.at(0)));
}

CliResult Snr(const CliRequest& request) {
  const PixelBuffer patch = PatchOf(request);
  StringListLog log;
  std::optional<TCIE_Lab> previous;  // a first measurement: nothing to compare with
  // With no previous measurement passed, nothing is compared; the result carries SNR, average,
  // L*a*b*, CCT, HSL and HSV.
  const PatchColour m = LogSnrWiki(log, patch, previous);
  CliResult result;
  result.lines = log.Lines();
  result.values["snr"] = ChannelJson(m.snr);
  result.values["average"] = ChannelJson(m.average);
  result.values["lab"] = LabJson(m.lab);
  result.values["cct"] = m.cct;
  result.values["hsl"] = {m.hsl[0], m.hsl[1], m.hsl[2]};
  result.values["hsv"] = {m.hsv[0], m.hsv[1], m.hsv[2]};
  return result;
}

CliResult SnrAbsDev(const CliRequest& request) {
  const PixelBuffer patch = PatchOf(request);
  StringListLog log;
  // The absolute-deviation variant reports only SNR, average and L*a*b*.
  const PatchColour m = LogSnrAbsDev(log, patch);
  CliResult result;
  result.lines = log.Lines();
  result.values["snr"] = ChannelJson(m.snr);
  result.values["average"] = ChannelJson(m.average);
  result.values["lab"] = LabJson(m.lab);
  return result;
}

}  // namespace

std::vector<CliCommand> ColourCliCommands() {
  return {
      {"lab", "R G B", "the \"RGB_to_Lab\" line of an 8-bit colour", 3, 3, {}, {}, Lab},
      {"lab-to-rgb", "L a b", "the two \"L-a-b_to_RGB\" lines of an L*a*b* colour", 3, 3, {}, {}, LabToRgb},
      {"deltae", "L1 a1 b1 L2 a2 b2", "Delta E00, E94 (first colour the reference) and C00", 6, 6, {}, {},
       DeltaE},
      {"snr", "IMAGE", "colour SNR (standard deviation), average, L*a*b*, CCT, HSL, HSV of the patch", 1, 1,
       {}, {}, Snr},
      {"snr-absdev", "IMAGE", "colour SNR (absolute deviation), average and L*a*b* of the patch", 1, 1, {},
       {}, SnrAbsDev},
  };
}
