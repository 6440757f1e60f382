#pragma once

#include <QString>

// The bit pattern of single-precision numbers, shown as hexadecimal text.

// The four bytes of |value|, most significant first, as eight upper-case hex
// digits (30.1 gives "41F0CCCD").
QString FloatToHexText(float value);

// A hexadecimal 32-bit integer (optionally written with "0x" or "$")
// reinterpreted as a single-precision number, in the general number form with
// up to 15 significant digits ("41F3D968" gives "30.4811553955078").
// SnipviewError "'<text>' is not a valid integer value" for other text.
QString HexToFloatText(const QString& hex);

// "<text>  to hex:=0x<FloatToHexText>" for a number written as |text|;
// SnipviewError "'<text>' is not a valid floating point value" for other
// text.
QString FloatToHexLine(const QString& text);
