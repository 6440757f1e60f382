#pragma once

#include <QStringList>

// The lines the colour commands log for their fixed colours, computed once
// by hand: the tests of the functions, of the window and of the
// command-line tool all expect these.

// "L-a-b_to_RGB" of (37.986, 13.555, 14.059).
inline const QStringList kLabToRgbFixedLines{"[118, 81, 67]", "[117.50,80.79,67.37] [Gray:90.24]"};

// Delta E00, E94 and C00 of (60, 5, 6) against (90, 5, 6), one line each.
inline const QStringList kDeltaDemoLines{"Delat_E00 = 21.9116", "Delat_E94 = 30.0000", "Delta C00 = 0.0000"};

// "Delta_Color_Array_calc (color distance)" over its demonstration list.
inline const QStringList kDeltaColorArrayLines{
    "Delta_C00_avg 16.44", "Delta_C00_min 0.00", "Delta_C00_max 24.66",
    "Delta_E00_avg 16.44", "Delta_E00_min 0.00", "Delta_E00_max 24.66",
    "Delta_E94_avg 11.00", "Delta_E94_min 0.00", "Delta_E94_max 16.50"};
