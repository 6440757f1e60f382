#pragma once

// The plan of a batch: which images, which regions of each, which
// measurements of each region; and the share of it that one shard runs.
#include <QDir>
#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

struct BatchRegion {
  QString name;
  std::optional<QRect> crop;       // image pixels
  std::optional<QRectF> fraction;  // of the image size
};

struct BatchMeasurement {
  QString command;
  QStringList options;
};

// One item: an image, a region of it and a measurement of that region.
struct BatchItem {
  std::int64_t image = 0;
  std::int64_t region = 0;
  std::int64_t measurement = 0;
};

struct BatchPlan {
  QStringList images;
  std::vector<BatchRegion> regions;  // empty: the whole image
  std::vector<BatchMeasurement> measurements;

  std::int64_t RegionCount() const { return regions.empty() ? 1 : static_cast<std::int64_t>(regions.size()); }
  std::int64_t ItemsPerImage() const { return RegionCount() * static_cast<std::int64_t>(measurements.size()); }
  std::int64_t ItemCount() const { return static_cast<std::int64_t>(images.size()) * ItemsPerImage(); }
  // Items are numbered image by image, region by region, measurement by
  // measurement.
  BatchItem ItemAt(std::int64_t index) const;
  QString RegionName(std::int64_t region) const;
};

// The most items one batch measures; a larger plan is refused before any work.
constexpr std::int64_t kMaxBatchItems = 10'000'000;
// The deepest nesting of arrays and objects a plan may have (a plan needs 4).
constexpr int kMaxPlanDepth = 32;

// The byte offset where arrays and objects nest deeper than |maxDepth|, or -1
// when they never do. Brackets inside strings do not count.
std::int64_t OffsetBeyondDepth(const QByteArray& json, int maxDepth);

// Checks the plan in |bytes|; image paths and globs are relative to
// |folder|. CliUsageError naming the place of any fault ("$.regions[1].crop").
BatchPlan ParseBatchPlan(const QByteArray& bytes, const QDir& folder, const QString& settingsFile);
// Reads and checks a plan file; image paths and globs are relative to its
// folder.
BatchPlan ReadBatchPlan(const QString& planFile, const QString& settingsFile);

// The command line that measures one item.
QStringList ItemCommandLine(const BatchMeasurement& measurement, const QRect& crop, const QString& image,
                            const QString& settingsFile);

// The rectangle of a region on an image of the given size.
QRect RegionRect(const BatchPlan& plan, std::int64_t region, QSize image);

// The K-th of N shards (1 <= K <= N).
struct BatchShard {
  int index = 1;
  int count = 1;
};

// Parses "K/N"; CliUsageError unless 1 <= K <= N.
BatchShard ParseShard(const QString& text);

// The shard that "--shard auto" stands for: from SLURM_ARRAY_TASK_ID,
// SLURM_ARRAY_TASK_COUNT and SLURM_ARRAY_TASK_MIN of a Slurm array task, or
// from JOB_COMPLETION_INDEX (counted from 0) of a Kubernetes Indexed Job
// with |shardsOption| (the --shards value, empty when not given).
// CliUsageError naming what is missing.
BatchShard ShardFromEnvironment(const QString& shardsOption);

// Keeps only the images of one shard: consecutive blocks of the image list,
// so the shards in order hold every image once, in the plan's order.
void KeepShard(BatchPlan& plan, const BatchShard& shard);
