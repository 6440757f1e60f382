#pragma once

// Some of Qt's vectorised image routines return with the upper halves of the
// AVX registers still in use. Until that state is cleared, every scalar SSE
// instruction waits on the register it writes, and floating-point code runs
// several times slower on current Intel processors (DeltaE00 about 8 times).
// Functions that run floating-point work in bulk clear the state on entry; on
// processors without AVX this does nothing.
void ClearVectorUpperState();
