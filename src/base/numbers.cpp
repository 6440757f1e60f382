/*
 * Formats doubles in the general number form and parses numbers written with ".", independent of
 * the user's locale. FormatGeneral has SplitDecimal round to 15 significant digits, then places
 * the decimal point from the exponent. Both parsers first strip blanks and one leading "+" through
 * WithoutPlusSign, then use std::from_chars, which reads in the C locale and must consume the
 * whole text.
 */
#include "base/numbers.h"

#include <QByteArray>
#include <charconv>
#include <cstdarg>
#include <string>

namespace {

constexpr int kSignificantDigits = 15;

// Splits |value| (non-zero, finite) into its significant digits, without
// trailing zeros, and the decimal exponent of the first digit.
void SplitDecimal(double magnitude, std::string& digits, int& exponent) {
  char text[64];
  // Precision 14 after the point gives 15 significant digits: 0.000012345 becomes
  // "1.23450000000000e-05", so the digits are "12345" and the exponent is -5.
  const auto result = std::to_chars(text, text + sizeof text, magnitude,
                                    std::chars_format::scientific,
                                    kSignificantDigits - 1);
  const std::string scientific(text, result.ptr);  // "d.dddddddddddddde-05"
  const size_t e = scientific.find('e');
  digits = scientific.substr(0, 1) + scientific.substr(2, e - 2);
  // std::stoi reads the signed exponent text, so "-05" becomes -5.
  exponent = std::stoi(scientific.substr(e + 1));
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

// The trimmed text as UTF-8 with one leading "+" taken off (from_chars
// accepts only "-"); a sign after it makes the text invalid (empty result).
QByteArray WithoutPlusSign(const QString& text) {
  QByteArray bytes = text.trimmed().toUtf8();
  if (!bytes.startsWith('+')) return bytes;
  bytes.remove(0, 1);
  return bytes.startsWith('-') || bytes.startsWith('+') ? QByteArray() : bytes;
}

}  // namespace

QString FormatGeneral(double value) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  if (value == 0) return QStringLiteral("0");

  std::string decimal;
  int exponent = 0;
  SplitDecimal(std::fabs(value), decimal, exponent);
  const QString digits = QString::fromStdString(decimal);

  QString text;
  // Digits "12345" with exponent -5 take the plain branch and give "0.000012345", while 1E-6
  // (exponent -6) and 1E15 (exponent 15) go scientific.
  if (exponent < -5 || exponent >= kSignificantDigits) {
    text = digits.left(1);
    if (digits.size() > 1) text += '.' + digits.mid(1);
    text += 'E' + QString::number(exponent);
  } else if (exponent < 0) {
    text = "0." + QString(-exponent - 1, '0') + digits;
  } else {
    // Digits "15" with exponent 2 are padded to "150", and digits "12345" with exponent 1 become
    // "12.345".
    const int integerDigits = exponent + 1;
    if (digits.size() <= integerDigits) {
      text = digits + QString(integerDigits - digits.size(), '0');
    } else {
      text = digits.left(integerDigits) + '.' + digits.mid(integerDigits);
    }
  }
  // The sign is added last because the digits were taken from the magnitude.
  return value < 0 ? '-' + text : text;
}

QString Fmt(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // QString::vasprintf formats numbers in the C locale, whatever the user's.
  QString text = QString::vasprintf(format, args);
  va_end(args);
  return text;
}

bool ParseDouble(const QString& text, double& value) {
  const QByteArray bytes = WithoutPlusSign(text);
  if (bytes.isEmpty()) return false;
  // The character filter stops from_chars from accepting "inf" or "nan", so only digit forms count
  // as numbers.
  for (char c : bytes) {
    const bool allowed =
        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    if (!allowed) return false;
  }
  double parsed = 0;
  const char* end = bytes.constData() + bytes.size();
  const auto result = std::from_chars(bytes.constData(), end, parsed);
  // The end check refuses text that from_chars stops short of, such as "1.5-2", which would
  // otherwise read as 1.5.
  if (result.ec != std::errc() || result.ptr != end) return false;
  value = parsed;
  return true;
}

bool ParseInt32(const QString& text, int& value) {
  const QByteArray bytes = WithoutPlusSign(text);
  if (bytes.isEmpty()) return false;
  int parsed = 0;
  const char* end = bytes.constData() + bytes.size();
  const auto result = std::from_chars(bytes.constData(), end, parsed);
  // Values outside the int range give result_out_of_range and are refused, and "12.5" stops at the
  // point and fails the end check.
  if (result.ec != std::errc() || result.ptr != end) return false;
  value = parsed;
  return true;
}
