/*
 * Builds the colour picker's label texts for one RGB colour and the result-log lines made from
 * them. PickerReadoutTexts obtains L*a*b* with RgbToLab and then derives XYZ from that L*a*b*, not
 * from the RGB directly. PickerFailureTexts fills the same fields with dashes. PickerSpaceLine and
 * PickerCopyLines only join fields of either kind.
 */
#include "colour/picker_readout.h"

#include "base/numbers.h"
#include "colour/conversions.h"
#include "imaging/pixel_buffer.h"

namespace {

const QString kDash = QStringLiteral("\u2014");

// printf's "%3s": right-aligned in at least three characters.
QString Width3(const QString& text) { return text.rightJustified(3); }

}  // namespace

PickerTexts PickerReadoutTexts(uint8_t R, uint8_t G, uint8_t B) {
  PickerTexts texts;
  // The grey field stays 0, because RgbToLab and RgbToCct read only R, G and B.
  const TRGBGray_double rgb{static_cast<double>(R), static_cast<double>(G), static_cast<double>(B), 0};
  const TCIE_Lab lab = RgbToLab(rgb);
  texts.lab = Fmt("L:%6.2f a:%6.2f b:%6.2f", lab.L, lab.a, lab.B);
  texts.R = "R:" + QString::number(R);
  texts.G = "G:" + QString::number(G);
  texts.B = "B:" + QString::number(B);
  texts.Y = "Y:" + QString::number(GrayValue(R, G, B));
  texts.cct = "CCT:" + QString::number(RgbToCct(rgb)) + "k";
  const XyzTriple xyz = LabToXyz(lab);
  texts.X = Fmt("X:%.2f", xyz.X);
  texts.XyzY = Fmt("Y:%.2f", xyz.Y);
  texts.Z = Fmt("Z:%.2f", xyz.Z);
  return texts;
}

PickerTexts PickerFailureTexts(const QString& reason) {
  // The values follow PickerTexts' field order, so |reason| lands in lab. The dashed CCT text
  // carries no "k".
  return {reason, "R:" + kDash, "G:" + kDash, "B:" + kDash, "Y:" + kDash, "CCT:" + kDash,
          "X:" + kDash, "Y:" + kDash, "Z:" + kDash};
}

QString PickerSpaceLine(const PickerTexts& texts) {
  return QStringList{texts.R, texts.G, texts.B, texts.Y}.join(' ');
}

QStringList PickerCopyLines(const PickerTexts& texts) {
  return {QStringList{Width3(texts.R), Width3(texts.G), Width3(texts.B), Width3(texts.Y)}.join(",  "), texts.lab,
          QStringList{Width3(texts.X), Width3(texts.XyzY), Width3(texts.Z)}.join(',')};
}
