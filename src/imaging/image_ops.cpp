#include "imaging/image_ops.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <optional>
#include <vector>

#include "base/error.h"
#include "base/numbers.h"
#include "base/tick_counter.h"
#include "imaging/row_kernel.h"

namespace {

const QString kDifferentSize = QStringLiteral("Different image size");

// ---------------------------------------------------------------- row kernels
// Channel-wise operations see a row as 3 W bytes.

SNIPVIEW_ROW_KERNEL
void InvertRow(uint8_t* __restrict p, size_t n) {
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(255 - p[i]);
}

// to[i] = table[from[i]] for i from |i| on; |from| and |to| may be the same
// row. Eight bytes are read and written at a time so that the table look-ups
// are the only single-byte accesses.
void LookUpBytes(const uint8_t* from, uint8_t* to, size_t i, size_t n, const uint8_t* __restrict table) {
  for (; i + 8 <= n; i += 8) {
    uint64_t in;
    std::memcpy(&in, from + i, 8);
    uint64_t out = 0;
    for (int k = 0; k < 8; ++k) out |= static_cast<uint64_t>(table[(in >> (8 * k)) & 0xFF]) << (8 * k);
    std::memcpy(to + i, &out, 8);
  }
  for (; i < n; ++i) to[i] = table[from[i]];
}

// The same with AVX-512 byte permutes: the table lies in four registers;
// two two-register permutes look up the low and the high half of the index
// range, and the top bit of each byte picks between them. 64 bytes at a time.
__attribute__((target("avx512f,avx512bw,avx512vbmi")))
void LookUpRowVbmi(const uint8_t* from, uint8_t* to, size_t n, const uint8_t* table) {
  const __m512i t0 = _mm512_loadu_si512(table);
  const __m512i t1 = _mm512_loadu_si512(table + 64);
  const __m512i t2 = _mm512_loadu_si512(table + 128);
  const __m512i t3 = _mm512_loadu_si512(table + 192);
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m512i index = _mm512_loadu_si512(from + i);
    const __m512i low = _mm512_permutex2var_epi8(t0, index, t1);
    const __m512i high = _mm512_permutex2var_epi8(t2, index, t3);
    _mm512_storeu_si512(to + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high));
  }
  LookUpBytes(from, to, i, n, table);
}

void LookUpRow(const uint8_t* from, uint8_t* to, size_t n, const uint8_t* table) {
  static const bool vbmi = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
  if (vbmi) {
    LookUpRowVbmi(from, to, n, table);
  } else {
    LookUpBytes(from, to, 0, n, table);
  }
}

// |a - b| into |to|, folding the largest and smallest difference into max
// and min.
SNIPVIEW_ROW_KERNEL
void AbsDiffRow(const uint8_t* __restrict a, const uint8_t* __restrict b, uint8_t* __restrict to, size_t n,
                uint8_t& max, uint8_t& min) {
  uint8_t hi = max, lo = min;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t d = a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
    to[i] = d;
    hi = hi > d ? hi : d;
    lo = lo < d ? lo : d;
  }
  max = hi;
  min = lo;
}

SNIPVIEW_ROW_KERNEL
void MultiplyRow(const uint8_t* __restrict a, const uint8_t* __restrict b, uint8_t* __restrict to, size_t n) {
  for (size_t i = 0; i < n; ++i) to[i] = static_cast<uint8_t>(static_cast<uint16_t>(a[i] * b[i]) / 255);
}

// |a - b| alone, without the extremes, so that the loop is one vector
// maximum, minimum and subtraction.
SNIPVIEW_ROW_KERNEL
void DifferenceRow(const uint8_t* __restrict a, const uint8_t* __restrict b, uint8_t* __restrict to, size_t n) {
  for (size_t i = 0; i < n; ++i) to[i] = static_cast<uint8_t>(a[i] > b[i] ? a[i] - b[i] : b[i] - a[i]);
}

// The same for pictures too large for the caches: the result goes straight
// to memory with streaming stores, so its lines are not read first.
__attribute__((target("avx2")))
void DifferenceRowStreaming(const uint8_t* a, const uint8_t* b, uint8_t* to, size_t n) {
  const size_t head = std::min(n, (32 - reinterpret_cast<uintptr_t>(to) % 32) % 32);
  DifferenceRow(a, b, to, head);
  size_t i = head;
  for (; i + 32 <= n; i += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    _mm256_stream_si256(reinterpret_cast<__m256i*>(to + i), _mm256_or_si256(_mm256_subs_epu8(x, y), _mm256_subs_epu8(y, x)));
  }
  DifferenceRow(a + i, b + i, to + i, n - i);
}

SNIPVIEW_ROW_KERNEL
void AddRow(const uint8_t* __restrict a, const uint8_t* __restrict b, uint8_t* __restrict to, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const int sum = a[i] + b[i];
    to[i] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
  }
}

SNIPVIEW_ROW_KERNEL
void MaxRow(const uint8_t* __restrict a, const uint8_t* __restrict b, uint8_t* __restrict to, size_t n) {
  for (size_t i = 0; i < n; ++i) to[i] = a[i] > b[i] ? a[i] : b[i];
}

SNIPVIEW_ROW_KERNEL
void MinRow(const uint8_t* __restrict a, const uint8_t* __restrict b, uint8_t* __restrict to, size_t n) {
  for (size_t i = 0; i < n; ++i) to[i] = a[i] < b[i] ? a[i] : b[i];
}

SNIPVIEW_ROW_KERNEL
void XorRow(const uint8_t* __restrict a, const uint8_t* __restrict b, uint8_t* __restrict to, size_t n) {
  for (size_t i = 0; i < n; ++i) to[i] = a[i] ^ b[i];
}

using CombineRow = void (*)(const uint8_t*, const uint8_t*, uint8_t*, size_t);

CombineRow CombineRowFor(QChar op) {
  switch (op.unicode()) {
    case '*': return MultiplyRow;
    case '-': return DifferenceRow;
    case '+': return AddRow;
    case '>': return MaxRow;
    case '<': return MinRow;
    case 'x': return XorRow;
    default: return nullptr;
  }
}

// White where 299 R + 587 G + 114 B reaches |whiteFrom|, black elsewhere;
// |from| and |to| may be the same row.
SNIPVIEW_ROW_KERNEL
void ThresholdRow(const uint8_t* from, uint8_t* to, int width, uint32_t whiteFrom) {
  for (int x = 0; x < width; ++x) {
    const uint32_t weighted = 114u * from[3 * x] + 587u * from[3 * x + 1] + 299u * from[3 * x + 2];
    const uint8_t value = weighted >= whiteFrom ? 255 : 0;
    to[3 * x] = to[3 * x + 1] = to[3 * x + 2] = value;
  }
}

// ---------------------------------------------------------------- helpers

size_t RowBytes(const PixelBuffer& buffer) { return 3 * static_cast<size_t>(buffer.width()); }

// The target of an operation on |source|: a 24-bit buffer of the source's
// size. A target of that size is reused; the source itself may serve.
void PrepareTarget(const PixelBuffer& source, PixelBuffer& target) {
  if (&target == &source) return;
  if (target.size() == source.size() && IsPixelBuffer(target)) return;
  target = AllocatePixelBuffer(source.width(), source.height());
}

// The buffer that an operation on the operand |source| writes and that then
// becomes |target|: the target itself when it has the source's size and is
// no operand, else a new one (allocated before the target is touched).
PixelBuffer TakeTarget(const PixelBuffer& source, PixelBuffer& target, bool targetIsOperand) {
  if (!targetIsOperand && target.size() == source.size() && IsPixelBuffer(target)) return std::move(target);
  return AllocatePixelBuffer(source.width(), source.height());
}

// Runs |row|(source row, target row) over every row; the two rows are the
// same when the target is the source.
template <typename RowOperation>
void ForEachRow(const PixelBuffer& source, PixelBuffer& target, RowOperation row) {
  for (int y = 0; y < source.height(); ++y) {
    uint8_t* to = target.scanLine(y);
    row(&target == &source ? to : source.constScanLine(y), to);
  }
}

bool SameSize(const PixelBuffer& a, const PixelBuffer& b) { return a.size() == b.size(); }

// Whether an operation on |buffer| should write its result past the caches:
// a picture of more than 32 MB (which two operands and a result would push
// out of any cache) on a processor with AVX2.
bool StreamsPastCaches(const PixelBuffer& buffer) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2 && buffer.sizeInBytes() > (qsizetype(32) << 20);
}

// The stretch of DifferenceImage: Round((v - min) * factor), at most 255.
std::array<uint8_t, 256> StretchTable(int min, float factor) {
  std::array<uint8_t, 256> table{};
  for (int v = min; v < 256; ++v) {
    const int64_t stretched = Round(static_cast<float>(v - min) * factor);
    table[v] = static_cast<uint8_t>(stretched > 255 ? 255 : stretched);
  }
  return table;
}

void LookUp(const PixelBuffer& source, PixelBuffer& target, const std::array<uint8_t, 256>& table) {
  const size_t n = RowBytes(source);
  ForEachRow(source, target, [&](const uint8_t* from, uint8_t* to) { LookUpRow(from, to, n, table.data()); });
}

}  // namespace

QString OutOfMemoryMessage(int width, int height) {
  return QStringLiteral("Not enough memory for an image of %1 x %2 pixels").arg(width).arg(height);
}

namespace {

// The memory the system can still give without swapping (MemAvailable of
// /proc/meminfo), or nothing when it does not say.
std::optional<int64_t> AvailableMemoryBytes() {
  QFile file(QStringLiteral("/proc/meminfo"));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (!line.startsWith("MemAvailable:")) continue;
    bool ok = false;
    const int64_t kib = line.mid(13).trimmed().split(' ').value(0).toLongLong(&ok);
    if (ok) return kib * 1024;
  }
  return std::nullopt;
}

// Whether a buffer of |bytes| would fit in the memory still available. The
// system promises more than it has; a buffer it could not back would end the
// program when its pixels are first written, so large ones are checked first.
bool MemoryCanHold(uint64_t bytes) {
  constexpr uint64_t kCheckedFrom = 256ULL << 20;
  if (bytes < kCheckedFrom) return true;
  const std::optional<int64_t> available = AvailableMemoryBytes();
  return !available || (*available >= 0 && bytes <= static_cast<uint64_t>(*available));
}

}  // namespace

PixelBuffer AllocatePixelBuffer(int width, int height) {
  // Unsigned: 3 x (2^31 - 1)^2 bytes is beyond the signed 64-bit range.
  if (width > 0 && height > 0 && !MemoryCanHold(3ULL * static_cast<uint64_t>(width) * static_cast<uint64_t>(height)))
    throw SnipviewError(OutOfMemoryMessage(width, height));
  PixelBuffer buffer = NewPixelBuffer(width, height);
  if (buffer.isNull() && width > 0 && height > 0) throw SnipviewError(OutOfMemoryMessage(width, height));
  return buffer;
}

QString GrayScaleLine(int min, int max, int milliseconds) {
  return Fmt("gray min:%3d max:%3d dT:%3d", min, max, milliseconds);
}

void InvertImage(PixelBuffer& buffer) {
  const size_t n = RowBytes(buffer);
  for (int y = 0; y < buffer.height(); ++y) InvertRow(buffer.scanLine(y), n);
}

std::optional<DifferenceRange> DifferenceImage(const PixelBuffer& a, const PixelBuffer& b, PixelBuffer& target,
                                               int hi, int lo, ResultLog& log) {
  if (!SameSize(a, b)) {
    log.Append("error: " + kDifferentSize);
    return std::nullopt;
  }
  log.Append("compare");
  PixelBuffer result = TakeTarget(a, target, &target == &a || &target == &b);
  uint8_t g = 0, m = 255;
  const size_t n = RowBytes(a);
  for (int y = 0; y < a.height(); ++y) AbsDiffRow(a.constScanLine(y), b.constScanLine(y), result.scanLine(y), n, g, m);
  log.Append("max colro= " + QString::number(g));
  log.Append("min colro= " + QString::number(m));
  // Equal differences have no range to stretch and stay as they are.
  if (hi - lo > 10 && g > m) LookUp(result, result, StretchTable(m, static_cast<float>(hi - lo) / static_cast<float>(g - m)));
  target = std::move(result);
  return DifferenceRange{g, m};
}

std::array<uint8_t, 256> GammaTable(float gamma) {
  if (!(gamma > 0.0f)) throw SnipviewError(QStringLiteral("Gamma must be above 0"));
  const float exponent = 1.0f / gamma;
  std::array<uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(Round(std::pow(i / 255.0, exponent) * 255.0));
  return table;
}

int GammaImage(const PixelBuffer& source, PixelBuffer& target, float gamma, ResultLog& log) {
  const double start = TickMs();
  const std::array<uint8_t, 256> table = GammaTable(gamma);
  PrepareTarget(source, target);
  LookUp(source, target, table);
  const int milliseconds = ElapsedMs(start);
  log.Append(QString::number(milliseconds) + " mS");
  return milliseconds;
}

void ThresholdImage(const PixelBuffer& source, PixelBuffer& target, uint8_t threshold) {
  PrepareTarget(source, target);
  // (weighted div 1000) > t exactly when weighted >= (t + 1) * 1000.
  const uint32_t whiteFrom = (threshold + 1u) * 1000u;
  const int width = source.width();
  ForEachRow(source, target, [&](const uint8_t* from, uint8_t* to) { ThresholdRow(from, to, width, whiteFrom); });
}

bool IsCombineOperator(QChar op) { return CombineRowFor(op) != nullptr; }

bool CombineImages(const PixelBuffer& a, PixelBuffer& target, const PixelBuffer& b, QChar op, ResultLog& log) {
  const CombineRow combine = CombineRowFor(op);
  if (!combine) throw SnipviewError(QStringLiteral("Unknown operator \"%1\"").arg(op));
  if (!SameSize(a, b) || !SameSize(a, target)) {
    log.Append(kDifferentSize);
    return false;
  }
  PixelBuffer result = TakeTarget(a, target, &target == &a || &target == &b);
  const size_t n = RowBytes(a);
  const CombineRow rows = op == '-' && StreamsPastCaches(a) ? DifferenceRowStreaming : combine;
  for (int y = 0; y < a.height(); ++y) rows(a.constScanLine(y), b.constScanLine(y), result.scanLine(y), n);
  _mm_sfence();
  target = std::move(result);
  return true;
}

bool MergeMarks(PixelBuffer& main, const PixelBuffer& mask, ResultLog& log) {
  if (!SameSize(main, mask)) {
    log.Append(kDifferentSize);
    return false;
  }
  for (int y = 0; y < main.height(); ++y) {
    const RGBTriple* marks = Row(mask, y);
    RGBTriple* pixels = Row(main, y);
    for (int x = 0; x < main.width(); ++x)
      if (PackTriple(marks[x]) != clWhite) pixels[x] = marks[x];
  }
  return true;
}

int RollShift(int width, float degrees) {
  if (width <= 0 || !std::isfinite(degrees)) return 0;
  double d = degrees;
  d -= 360.0 * static_cast<double>(Trunc(d / 360.0));
  if (d < 0) d += 360.0;
  return static_cast<int>(Round(width * d / 360.0) % width);
}

void RollImage(PixelBuffer& buffer, float degrees, ResultLog& log) {
  const double start = TickMs();
  const int shift = RollShift(buffer.width(), degrees);
  if (shift == 0) return;
  log.Append("shift dot: " + QString::number(shift));
  const size_t n = RowBytes(buffer);
  const size_t moved = 3 * static_cast<size_t>(shift);
  std::vector<uint8_t> tail(moved);
  for (int y = 0; y < buffer.height(); ++y) {
    uint8_t* row = buffer.scanLine(y);
    std::memcpy(tail.data(), row + n - moved, moved);
    std::memmove(row + moved, row, n - moved);
    std::memcpy(row, tail.data(), moved);
  }
  log.Append("Rolling Time: " + QString::number(ElapsedMs(start)) + " ms");
}

// ---------------------------------------------------------------- image size names

namespace {

struct SizePreset {
  const char* name;
  int width;
  int height;
};

// Searched in this order; the first name the text contains wins.
constexpr SizePreset kVideoSizes[] = {
    {"qHD", 960, 540},    {"720p", 1280, 720},  {"1280x720", 1280, 720}, {"1080p", 1920, 1080}, {"FHD", 1920, 1080},
    {"1440p", 2560, 1440}, {"4K", 3840, 2160}, {"8K", 7680, 4320},       {"16K", 15360, 8640},
};

// Millimetres.
constexpr SizePreset kPaperSizes[] = {
    {"A0", 1189, 841}, {"A1", 841, 594},   {"A2", 594, 420},   {"A3", 420, 297}, {"A4", 297, 210}, {"A5", 210, 148},
    {"B0", 1414, 1000}, {"B1", 1000, 707}, {"B2", 707, 500}, {"B3", 500, 353}, {"B4", 364, 257}, {"B5", 250, 176},
};

int PaperPixels(int millimetres, int dpi) { return static_cast<int>(Round(millimetres / 25.4 * dpi)); }

// An integer written alone (blanks around it allowed), else 0.
int PlainInteger(const QString& text) {
  int value = 0;
  return ParseInt32(text, value) ? value : 0;
}

}  // namespace

QSize ParseImageSizeName(const QString& text, int dpi) {
  const QString s = text.toLower();
  const qsizetype x = s.indexOf('x');
  if (x > 0) {
    const int w = PlainInteger(s.left(x));
    const int h = PlainInteger(s.mid(x + 1));
    if (w > 0 && h > 0) return QSize(w, h);
  }
  for (const SizePreset& video : kVideoSizes)
    if (s.contains(QString::fromLatin1(video.name).toLower())) return QSize(video.width, video.height);
  for (const SizePreset& paper : kPaperSizes)
    if (s.contains(QString::fromLatin1(paper.name).toLower()))
      return QSize(PaperPixels(paper.width, dpi), PaperPixels(paper.height, dpi));
  return QSize(1920, 1080);
}
