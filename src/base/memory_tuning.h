#pragma once

// Keeps the memory of freed large pixel buffers in the heap for the next
// buffer instead of handing it back to the system: an 8K frame is about
// 100 MB, and mapping fresh pages for every rotated, cropped or converted
// copy costs more than the pixel work itself. Call once at program start.
void KeepLargeBuffersForReuse();
