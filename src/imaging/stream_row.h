#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// Whole-frame passes that write a row once and do not read it again write
// it past the cache: the row is put together in a small buffer that stays
// in the cache, then streamed into the image, so that the image's old bytes
// are never fetched only to be overwritten. Call StreamedRowsDone() after
// the last row, before the image is read.
inline void StreamRow(uint8_t* to, const uint8_t* from, size_t n) {
  // Byte by byte up to a 16-byte boundary, then 16 bytes a step.
  while (n > 0 && (reinterpret_cast<uintptr_t>(to) & 15) != 0) {
    *to++ = *from++;
    --n;
  }
  for (; n >= 16; n -= 16, to += 16, from += 16)
    _mm_stream_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
  std::memcpy(to, from, n);
}

inline void StreamedRowsDone() { _mm_sfence(); }
