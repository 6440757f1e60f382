/*
 * Turns colour conversions, colour differences and patch statistics into the text lines of the
 * result log, and computes the marks and texts the window draws. The Log functions compute through
 * the conversion and difference routines and append fixed formats to a ResultLog; the two patch
 * functions end by selecting the last line. LogSnrWiki carries state between calls only through
 * the caller-owned lastPatchLab, which it reads for the differences and then overwrites with the
 * current patch. SnrWikiMarksFor and CursorColourReadoutTexts log nothing and only return values.
 */
#include "colour/colour_report.h"

#include <algorithm>

#include "base/error.h"
#include "base/numbers.h"
#include "colour/conversions.h"
#include "colour/differences.h"
#include "colour/patch_stats.h"

namespace {

QString FourValues(const char* format, const TRGBGray_double& v) {
  // The format must take four doubles, filled in R, G, B, grey order.
  return Fmt(format, v.R, v.G, v.B, v.L);
}

}  // namespace

TCIE_Lab LogRgbToLab(ResultLog& log, int R, int G, int B) {
  // The integers are widened to doubles, with the grey component passed as 0.
  const TCIE_Lab lab = RgbToLab({static_cast<double>(R), static_cast<double>(G), static_cast<double>(B), 0});
  log.Append(Fmt("L:%2.3f,a:%2.3f,b:%2.3f,", lab.L, lab.a, lab.B));
  return lab;
}

void LogLabToRgb(ResultLog& log, const TCIE_Lab& lab) {
  // Two lines are logged: first the packed bytes, then the unrounded channels with their grey.
  const PackedColor packed = LabToColor(lab);
  log.Append(Fmt("[%3d,%3d,%3d]", PackedRed(packed), PackedGreen(packed), PackedBlue(packed)));
  const TRGBGray_double rgb = LabToRgbGray(lab);
  log.Append(Fmt("[%3.2f,%3.2f,%3.2f] [Gray:%3.2f]", rgb.R, rgb.G, rgb.B, rgb.L));
}

void LogDeltaE00(ResultLog& log, const TCIE_Lab& first, const TCIE_Lab& second) {
  log.Append(Fmt("Delat_E00 = %3.4f", DeltaE00(first, second)));
}

void LogDeltaE94(ResultLog& log, const TCIE_Lab& reference, const TCIE_Lab& sample) {
  log.Append(Fmt("Delat_E94 = %3.4f", DeltaE94(reference, sample)));
}

void LogDeltaC00(ResultLog& log, const TCIE_Lab& first, const TCIE_Lab& second) {
  log.Append(Fmt("Delta C00 = %3.4f", DeltaC00(first, second)));
}

// Three colours, the second and third equal.
TCIE_Lab_array DeltaDemoList() { return {{90, 10, 10}, {90, -10, 10}, {90, -10, 10}}; }

void LogDeltaColorArray(ResultLog& log, const TCIE_Lab_array& colours) {
  Tdelta_color d;
  // When DeltaColorArray fails, only "function error" is logged and none of the nine figures.
  if (!DeltaColorArray(colours, d)) {
    log.Append("function error");
    return;
  }
  log.Append(Fmt("Delta_C00_avg %3.2f", d.Delta_C00_avg));
  log.Append(Fmt("Delta_C00_min %3.2f", d.Delta_C00_min));
  log.Append(Fmt("Delta_C00_max %3.2f", d.Delta_C00_max));
  log.Append(Fmt("Delta_E00_avg %3.2f", d.Delta_E00_avg));
  log.Append(Fmt("Delta_E00_min %3.2f", d.Delta_E00_min));
  log.Append(Fmt("Delta_E00_max %3.2f", d.Delta_E00_max));
  log.Append(Fmt("Delta_E94_avg %3.2f", d.Delta_E94_avg));
  log.Append(Fmt("Delta_E94_min %3.2f", d.Delta_E94_min));
  log.Append(Fmt("Delta_E94_max %3.2f", d.Delta_E94_max));
}

PatchColour LogSnrWiki(ResultLog& log, const PixelBuffer& patch, std::optional<TCIE_Lab>& lastPatchLab) {
  PatchColour m;
  if (!PatchSnrStdDev(patch, m.snr, m.average)) throw SnipviewError(kArrayTooSmall);
  log.Append("");
  log.Append("SNR WIKI (dB):");
  log.Append(FourValues("  R:%5.2f, G:%5.2f, B:%5.2f, L:%5.2f ", m.snr));
  log.Append("Color Average (0~255):");
  log.Append(FourValues("  R:%5.1f, G:%5.1f, B:%5.1f, L:%5.1f ", m.average));
  // The L*a*b* colour comes from the averaged RGB, not from averaging per-pixel L*a*b* values.
  m.lab = RgbToLab(m.average);
  log.Append("CIE_Lab:");
  log.Append(Fmt("  L:%5.2f, a:%5.2f, b:%5.2f", m.lab.L, m.lab.a, m.lab.B));
  // A previous colour with a component of exactly 0 (a black patch, say)
  // is not compared with: the differences are left out as for the first.
  const TCIE_Lab* previous = lastPatchLab ? &*lastPatchLab : nullptr;
  if (previous && previous->L != 0 && previous->a != 0 && previous->B != 0) {
    log.Append(Fmt("Delat_C00: %5.2f", DeltaC00(m.lab, *previous)));
    log.Append(Fmt("Delat_E94: %5.2f", DeltaE94(m.lab, *previous)));
    log.Append(Fmt("Delat_E00: %5.2f", DeltaE00(m.lab, *previous)));
  }
  // Overwritten after the comparison, so the next call compares with this patch; a patch with a
  // zero component still becomes the previous colour and so suppresses the next comparison.
  lastPatchLab = m.lab;
  m.cct = RgbToCct(m.average);
  RgbToHsl(m.average.R, m.average.G, m.average.B, m.hsl[0], m.hsl[1], m.hsl[2]);
  RgbToHsv(m.average.R, m.average.G, m.average.B, m.hsv[0], m.hsv[1], m.hsv[2]);
  // The colour temperature is cast to long long to match %lld.
  log.Append(Fmt("CCT(color temperature): %4lldK", static_cast<long long>(m.cct)));
  log.Append(Fmt("HSL: %3.3f, %3.3f, %3.3f", m.hsl[0], m.hsl[1], m.hsl[2]));
  log.Append(Fmt("HSV: %3.3f, %3.3f, %3.3f", m.hsv[0], m.hsv[1], m.hsv[2]));
  log.SelectLast();
  return m;
}

PatchColour LogSnrAbsDev(ResultLog& log, const PixelBuffer& patch) {
  PatchColour m;
  if (!PatchSnrAbsDev(patch, m.snr, m.average)) throw SnipviewError(kArrayTooSmall);
  log.Append("");
  log.Append("SNR(dB):");
  log.Append(FourValues("  R:%3.2f, G:%3.2f, B:%3.2f, L:%3.2f ", m.snr));
  log.Append("AVG:");
  log.Append(FourValues("  R:%3.2f, G:%3.2f, B:%3.2f, L:%3.2f ", m.average));
  m.lab = RgbToLab(m.average);
  log.Append("CIE_Lab:");
  log.Append(Fmt("  L:%3.2f, a:%3.2f, b:%3.2f", m.lab.L, m.lab.a, m.lab.B));
  log.SelectLast();
  return m;
}

SnrWikiMarks SnrWikiMarksFor(const TRGBGray_double& average, int x0, int y0, int w, int h) {
  const int r = static_cast<int>(Round(average.R));
  const int g = static_cast<int>(Round(average.G));
  const int b = static_cast<int>(Round(average.B));
  const int grey = static_cast<int>(Round(average.L));
  SnrWikiMarks marks;
  // Adding 127 and wrapping at 256 moves each channel by about half the range: an average red of
  // 200 gives (200 + 127) % 256 = 71.
  marks.markerColour = PackColor((r + 127) % 256, (g + 127) % 256, (b + 127) % 256);
  marks.fontSize = std::min(w, h) / 4;
  const int q = w / 4;
  const int m = h / 4;
  // For w = 100 and h = 80: q = 25, m = 20 and o = min(25, 20) / 5 = 4, so swatch 0 spans x0 + 4
  // to x0 + 25 and swatch 1 spans x0 + 29 to x0 + 50, both from y0 - 20 to y0 - 4.
  const int o = std::min(q, m) / 5;
  for (int i = 0; i < 4; ++i)
    marks.swatches[i] = {x0 + o + i * q, y0 - m, x0 + (i + 1) * q, y0 - o};
  marks.swatchColours[0] = PackColor(r, 0, 0);
  marks.swatchColours[1] = PackColor(0, g, 0);
  marks.swatchColours[2] = PackColor(0, 0, b);
  marks.swatchColours[3] = PackColor(grey, grey, grey);
  return marks;
}

CursorColourTexts CursorColourReadoutTexts(uint8_t R, uint8_t G, uint8_t B) {
  CursorColourTexts texts;
  // The grey from GrayValue appears as Y in the colour text and as L in the hint.
  const int Y = GrayValue(R, G, B);
  texts.color = Fmt("R:%d, G:%d, B:%d, Y:%d", R, G, B, Y);
  const TCIE_Lab lab = RgbToLab({static_cast<double>(R), static_cast<double>(G), static_cast<double>(B), 0});
  texts.lab = Fmt("L:%3.3f a:%3.3f b:%3.3f", lab.L, lab.a, lab.B);
  const XyzTriple xyz = LabToXyz(lab);
  texts.xyz = Fmt("CIE_XYZ: %3.2f %3.2f %3.2f", xyz.X, xyz.Y, xyz.Z);
  // The hint joins its three parts with CR LF line breaks.
  texts.hint = Fmt("RGB(%d %d %d) L:%d", R, G, B, Y) + "\r\n" + texts.lab + "\r\n" + texts.xyz;
  return texts;
}
