#pragma once

#include <QString>
#include <cmath>
#include <cstdint>

// Rounds to the nearest integer; exact halves go to the even neighbour
// (0.5 -> 0, 1.5 -> 2, -2.5 -> -2).
inline int64_t Round(double value) {
  return static_cast<int64_t>(std::nearbyint(value));
}

// Cuts toward zero.
inline int64_t Trunc(double value) {
  return static_cast<int64_t>(std::trunc(value));
}

// The general number form: up to 15 significant digits, no trailing zeros,
// plain decimal for magnitudes from 0.00001 up to 15 integer digits,
// otherwise scientific with "E" ("0.5", "42", "0.00001", "1E-6", "1.5E20").
QString FormatGeneral(double value);

// printf-style formatting that always uses "." as the decimal separator,
// whatever the user's locale ("%3.2f", "%4d", "%5.1f" as they stand). A value
// exactly halfway between two printed values rounds away from zero
// ("%5.1f" of 2.25 is "  2.3").
QString Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Parses a whole text (blanks around it allowed) as a number written with
// "."; false when it is not one.
bool ParseDouble(const QString& text, double& value);
// Parses a whole text (blanks around it allowed) as a decimal 32-bit integer
// with optional sign; false when it is not one or does not fit.
bool ParseInt32(const QString& text, int& value);
