/*
 * Converts between single-precision numbers and the eight hex digits of their bit pattern in both
 * directions, throwing SnipviewError for text that is not a number of the expected kind.
 */
#include "imaging/float_hex.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "base/error.h"
#include "base/numbers.h"

QString FloatToHexText(float value) {
  return QStringLiteral("%1").arg(std::bit_cast<uint32_t>(value), 8, 16, QChar('0')).toUpper();
}

QString HexToFloatText(const QString& hex) {
  QString digits = hex.trimmed();
  if (digits.startsWith('$')) {
    digits.remove(0, 1);
  } else if (digits.startsWith("0x", Qt::CaseInsensitive)) {
    digits.remove(0, 2);
  }
  bool ok = digits.size() <= 8;
  // Each character must be an ASCII hex digit and there may be at most eight; an empty string
  // passes this loop, but toUInt then reports failure, so it is rejected too.
  for (const QChar c : digits) ok = ok && std::isxdigit(c.toLatin1()) && c.unicode() < 128;
  const uint32_t bits = ok ? digits.toUInt(&ok, 16) : 0;
  if (!ok) throw SnipviewError(QStringLiteral("'%1' is not a valid integer value").arg(hex));
  const float value = std::bit_cast<float>(bits);
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  return FormatGeneral(value);
}

QString FloatToHexLine(const QString& text) {
  double value = 0;
  if (!ParseDouble(text, value))
    throw SnipviewError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
  // The parsed double is narrowed to float first, so the digits shown are those of the nearest
  // single-precision value.
  return text + "  to hex:=0x" + FloatToHexText(static_cast<float>(value));
}
