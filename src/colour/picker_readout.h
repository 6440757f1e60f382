#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// The texts of the colour picker for one screen colour, and the result-log
// lines its keys make of them.
struct PickerTexts {
  QString lab;  // "L:%6.2f a:%6.2f b:%6.2f"
  QString R, G, B;
  QString Y;  // the luminance Round(0.299 R + 0.587 G + 0.114 B)
  QString cct;  // "CCT:" kelvin "k"
  QString X, XyzY, Z;  // two decimals, white at Y = 100
};

// The readings of the colour R, G, B.
PickerTexts PickerReadoutTexts(uint8_t R, uint8_t G, uint8_t B);
// What the labels show when the screen could not be read: a dash for every
// figure and |reason| in place of L*a*b*.
PickerTexts PickerFailureTexts(const QString& reason);

// The line of the key Space: R, G, B and Y joined by single blanks.
QString PickerSpaceLine(const PickerTexts& texts);
// The three lines of Ctrl+C: R, G, B, Y separated by a comma and two
// blanks; L*a*b*; X, Y, Z separated by commas.
QStringList PickerCopyLines(const PickerTexts& texts);
