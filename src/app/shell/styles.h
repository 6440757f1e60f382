#pragma once

#include <QString>
#include <QStringList>

// Named visual styles: the toolkit's own styles ("Windows", "Fusion", ...)
// and the program's palettes drawn with Fusion ("Fusion Light", "Fusion Dark",
// "Slate", "Sky", "Lavender").

// Tool tips appear after this many milliseconds...
constexpr int kToolTipWakeUpDelay = 250;
// ...and disappear after this many.
constexpr int kToolTipDuration = 5000;

// Every style that can be chosen, in no particular order.
QStringList StyleNames();

// Makes the named style the application's style, with its palette and the
// tool-tip look. False, with nothing changed, for a name that is no style.
bool ApplyStyle(const QString& name);

// The name of the style in use.
QString ActiveStyleName();

// Tool tips in "Consolas" (or the monospace font standing in for it) at 11
// points, shown after 250 ms for 5000 ms. Keeps the style in use; styles
// applied later keep this look too.
void ApplyToolTipLook();
