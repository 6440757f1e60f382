#pragma once

// Pi to five places. The SFR tilt, the ring sectors of the test patterns and
// the centre weight's radius have always been computed with it, and their
// printed figures depend on it (the library's pi moves them in their last
// digits); everything else uses the library's pi.
constexpr double kFivePlacePi = 3.14159;
