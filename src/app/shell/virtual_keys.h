#pragma once

// Key codes as the keyboard reports them on every desktop: letters and
// digits are their upper-case characters; the modifiers, Escape and the
// arrows have codes of their own. DragModeKey and LastArrowKey hold these.
constexpr int kVkShift = 16;
constexpr int kVkControl = 17;
constexpr int kVkAlt = 18;
constexpr int kVkEscape = 27;
constexpr int kVkLeft = 37;
constexpr int kVkUp = 38;
constexpr int kVkRight = 39;
constexpr int kVkDown = 40;
