#include "uniformity/stuck_pixels.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A pixel is looked at closely when a channel steps this far from its left
// or right neighbour: half the stuck distance, so that no stuck pixel
// escapes whatever its neighbours' noise.
constexpr int kCandidateStep = kStuckLevels / 2;

int Channel(const RGBTriple& p, int c) { return c == 0 ? p.blue : c == 1 ? p.green : p.red; }

// The stuck pixel at (x, y), if it is one.
std::optional<StuckPixel> TestPixel(const PixelBuffer& field, int x, int y) {
  std::array<std::array<int, 8>, 3> neighbours{};
  int count = 0;
  for (int j = std::max(0, y - 1); j <= std::min(field.height() - 1, y + 1); ++j) {
    const RGBTriple* row = Row(field, j);
    for (int i = std::max(0, x - 1); i <= std::min(field.width() - 1, x + 1); ++i) {
      if (i == x && j == y) continue;
      for (int c = 0; c < 3; ++c) neighbours[c][count] = Channel(row[i], c);
      ++count;
    }
  }
  if (count == 0) return std::nullopt;
  StuckPixel pixel{x, y, DefectKind::Hot, {}};
  int largest = 0;
  for (int c = 0; c < 3; ++c) {
    std::array<int, 8>& values = neighbours[c];
    std::sort(values.begin(), values.begin() + count);
    const double median = count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2.0;
    pixel.neighbourhood[c] = median;
    const int deviation = static_cast<int>(Channel(Row(field, y)[x], c) - median);
    if (std::abs(deviation) > std::abs(largest)) largest = deviation;
  }
  if (std::abs(largest) < kStuckLevels) return std::nullopt;
  pixel.kind = largest > 0 ? DefectKind::Hot : DefectKind::Dead;
  return pixel;
}

// The columns of a row worth a close look: a channel that steps at least
// kCandidateStep from the same channel of the pixel to the left or right.
// The first and last columns are always looked at.
void CandidateColumns(const RGBTriple* row, int width, std::vector<uint8_t>& steps, std::vector<uint8_t>& candidate) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(row);
  const int n = 3 * width;
  std::fill(candidate.begin(), candidate.end(), 0);
  uint8_t any = 0;
  for (int i = 3; i < n - 3; ++i) {
    const int left = std::abs(bytes[i] - bytes[i - 3]);
    const int right = std::abs(bytes[i] - bytes[i + 3]);
    steps[i] = std::max(left, right) >= kCandidateStep;
    any |= steps[i];
  }
  for (int i = 3; any && i < n - 3; ++i)
    if (steps[i]) candidate[i / 3] = 1;
  candidate[0] = 1;
  candidate[width - 1] = 1;
}

}  // namespace

std::vector<StuckPixel> FindStuckPixels(const PixelBuffer& field) {
  std::vector<StuckPixel> found;
  const int width = field.width(), height = field.height();
  std::vector<uint8_t> candidate(width), steps(3 * static_cast<size_t>(width), 0);
  for (int y = 0; y < height; ++y) {
    CandidateColumns(Row(field, y), width, steps, candidate);
    for (int x = 0; x < width; ++x) {
      if (!candidate[x]) continue;
      if (std::optional<StuckPixel> pixel = TestPixel(field, x, y)) found.push_back(*pixel);
    }
  }
  return found;
}
