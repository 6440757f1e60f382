/*
 * Runs the command-line tool as a child process, via RunTool or QProcess on SNIPVIEW_CLI_PATH,
 * against a temporary folder of generated slanted-edge PNGs, and checks its batch and batch-merge
 * commands. The tests cover record order and values matching the single commands, equal output
 * from one worker or several, plan checks whose messages name a JSON path, items that fail on
 * their own, and sharding by K/N or by scheduler variables. They also cover resuming after a kill,
 * merging shard files, outputs that would overwrite inputs, --no-curves, Ctrl-C and work spread
 * over worker processes. Times in the records vary between runs, so they are stripped before any
 * comparison.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <nlohmann/json.hpp>
#include <set>

#include "cli_test_support.h"

namespace {

using Json = nlohmann::ordered_json;

// Three captures of a slanted edge (blur growing from shot to shot) with a
// flat grey patch beside it, and a plan that measures the edge and the
// patch of each.
class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      // The last argument sets the blur, which grows by shot: 1.0, 1.3 and 1.6.
      PixelBuffer shot = PictureWithEdge(300, 200, QPoint(150, 60), 7, 1.0 + 0.3 * i);
      WritePixelBuffer(folder_.Path(QString("shot%1.png").arg(i)), shot, 95);
    }
  }

  QString WritePlan(const QByteArray& plan) const { return folder_.WriteFile("plan.json", plan); }

  static QByteArray EdgeAndPatchPlan() {
    // The patch fraction of a 300 x 200 image is 0.2 x 300 = 60 by 0.2 x 200 = 40 at the origin,
    // which is the crop "0,0,60,40" that the tests pass to the single commands.
    return R"({"images": ["shot*.png"],
               "regions": [{"name": "edge", "crop": [150, 60, 100, 100]},
                           {"name": "patch", "fraction": [0.0, 0.0, 0.2, 0.2]}],
               "measurements": ["sfr", "snr"]})";
  }

  // One image, |regions| regions x |measurements| measurements.
  static QByteArray ManyItemsPlan(int regions, int measurements) {
    QByteArray plan = R"({"images": ["shot0.png"], "regions": [)";
    // A comma goes before every entry except the first, so the plan stays valid JSON for any
    // count, including zero.
    for (int r = 0; r < regions; ++r) plan += QByteArray(r ? "," : "") + R"({"name": "r", "crop": [150, 60, 100, 100]})";
    plan += R"(], "measurements": [)";
    for (int m = 0; m < measurements; ++m) plan += QByteArray(m ? "," : "") + R"("sfr")";
    return plan + "]}";
  }

  static std::vector<Json> Records(const QString& jsonl) {
    std::vector<Json> records;
    // Each non-empty line is one JSON record; a line that does not parse throws out of the test.
    for (const QString& line : jsonl.split('\n', Qt::SkipEmptyParts)) records.push_back(Json::parse(line.toStdString()));
    return records;
  }

  // The values the single command gives with --json for the same item.
  static Json SingleValues(const QString& command, const QString& crop, const QString& image) {
    const CliRun run = RunTool({"--json", command, "--crop", crop, image});
    // Only "values" is compared, since the record wraps them in image, region and other fields.
    return Json::parse(run.out.toStdString())["values"];
  }

  TempFolder folder_;
};

TEST_F(BatchTest, RecordsEqualTheSingleCommandsInThePlansOrder) {
  const CliRun run = RunTool({"batch", WritePlan(EdgeAndPatchPlan()), "--jobs", "1"});
  ASSERT_EQ(run.status, 1) << run.err.toStdString();  // the patch has no edge: its SFR fails
  const std::vector<Json> records = Records(run.out);
  // The order is image, then region, then measurement: 3 images x 2 regions x 2 measurements gives
  // 12 records.
  ASSERT_EQ(records.size(), 3u * 2 * 2);
  const struct {
    size_t index;
    const char* region;
    const char* measurement;
    const char* crop;
    bool ok;
  } cases[] = {
      {0, "edge", "sfr", "150,60,100,100", true},   {1, "edge", "snr", "150,60,100,100", true},
      {2, "patch", "sfr", "0,0,60,40", false},      {3, "patch", "snr", "0,0,60,40", true},
      {9, "edge", "snr", "150,60,100,100", true},   {11, "patch", "snr", "0,0,60,40", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const Json& record = records[c.index];
    // Integer division by 4 picks the image, since each image has 4 records.
    const QString image = folder_.Path(QString("shot%1.png").arg(c.index / 4));
    EXPECT_EQ(record["image"], image.toStdString());
    EXPECT_EQ(record["region"], c.region);
    EXPECT_EQ(record["measurement"], c.measurement);
    EXPECT_EQ(record["ok"], c.ok);
    EXPECT_EQ(record["values"], SingleValues(c.measurement, c.crop, image));
    EXPECT_EQ(record.contains("error"), !c.ok);
  }
  EXPECT_TRUE(run.err.contains("edge sfr rise: n=3 min="));
  // The patch's SFR fails in all three images, which is 3 of the 12 items.
  EXPECT_TRUE(run.err.contains("batch failed: 3 of 12 items failed"));
}

TEST_F(BatchTest, WorkerProcessesWriteTheSameFileAsOneProcess) {
  const QString plan = WritePlan(EdgeAndPatchPlan());
  QStringList outputs;
  for (const char* jobs : {"1", "3"}) {
    const QString out = folder_.Path(QString("out%1.csv").arg(jobs));
    QProcess process;
    process.start(SNIPVIEW_CLI_PATH, {"batch", plan, "--jobs", jobs, "--format", "csv", "--out", out,
                                      "--summary", folder_.Path("summary.txt")});
    ASSERT_TRUE(process.waitForFinished(120000));
    // Exit status 1 means the run finished but some item failed; plan and usage errors give 2
    // instead.
    EXPECT_EQ(process.exitCode(), 1);
    QStringList lines = QString::fromUtf8(ReadFileBytes(out)).split('\n', Qt::SkipEmptyParts);
    // The 13 lines are the header and 12 rows.
    ASSERT_EQ(lines.size(), 13);
    EXPECT_TRUE(lines[0].startsWith("image,region,measurement,ok,ms,error,rise,slope,"));
    // Field 4 is ms; the line is rebuilt from fields 0 to 3 and everything from field 5 on, so
    // only the time is dropped.
    for (QString& line : lines) line = line.section(',', 0, 3) + "," + line.section(',', 5);  // without ms
    outputs << lines.join('\n');
  }
  EXPECT_EQ(outputs[0], outputs[1]);
  EXPECT_TRUE(ReadFileBytes(folder_.Path("summary.txt")).contains("patch snr snr.L: n=3"));
}

TEST_F(BatchTest, ABadPlanStopsBeforeAnyWorkNamingThePlaceOfTheFault) {
  const struct {
    const char* name;
    QByteArray plan;
    const char* message;
  } cases[] = {
      {"not JSON", "{images:", "batch plan $: is not JSON"},
      {"no images", R"({"measurements": ["sfr"]})", "batch plan $.images: must be a list"},
      {"a glob matching nothing", R"({"images": ["none*.png"], "measurements": ["sfr"]})",
       "batch plan $.images[0]: \"none*.png\" matches no file"},
      {"an unknown measurement", R"({"images": ["shot0.png"], "measurements": ["sfr", "info"]})",
       "batch plan $.measurements[1]: \"info\" is not a measurement"},
      {"an unknown option", R"({"images": ["shot0.png"], "measurements": [{"command": "esfr", "options": ["--fast"]}]})",
       "batch plan $.measurements[0]: unknown option \"--fast\""},
      {"a region without a size", R"({"images": ["shot0.png"], "regions": [{"name": "a", "crop": [1, 1, 0, 5]}],
          "measurements": ["snr"]})",
       "batch plan $.regions[0].crop: needs a width and a height"},
      {"a fraction beyond the image", R"({"images": ["shot0.png"], "regions": [{"name": "a", "fraction": [0.5, 0, 0.6, 1]}],
          "measurements": ["snr"]})",
       "batch plan $.regions[0].fraction: must lie within the image"},
      {"lists nested 100,000 deep", "{\"images\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}",
       "batch plan $: nests lists and objects deeper than 32 levels (at byte 41)"},
      {"more items than an int counts", ManyItemsPlan(46341, 46341),
       "batch plan $: has 2147488281 items per image, more than the 10000000 one batch measures"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = RunTool({"batch", WritePlan(c.plan), "--out", folder_.Path("out.jsonl")});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    // Checking happens before the output is opened, so a bad plan leaves no file behind.
    EXPECT_FALSE(QFile::exists(folder_.Path("out.jsonl")));
  }
  // An --out that names an existing folder is a usage error as well.
  const CliRun folderOut = RunTool({"batch", WritePlan(EdgeAndPatchPlan()), "--out", folder_.Path(".")});
  EXPECT_EQ(folderOut.status, 2);
  EXPECT_TRUE(folderOut.err.contains("it is a folder")) << folderOut.err.toStdString();
}

TEST_F(BatchTest, APlanInMemoryIsCheckedAsTheBatchReadsItsFile) {
  EXPECT_NO_THROW(CheckBatchPlan(EdgeAndPatchPlan(), folder_.Path("")));
  // The globs match in the folder given, not in the working folder.
  try {
    // The second argument is the folder in which the globs are matched; a folder without the shots
    // makes the first glob match nothing.
    CheckBatchPlan(EdgeAndPatchPlan(), folder_.Path("elsewhere"));
    ADD_FAILURE() << "a glob matching nothing was accepted";
  } catch (const CliUsageError& error) {
    EXPECT_TRUE(error.Message().contains("batch plan $.images[0]: \"shot*.png\" matches no file"))
        << error.Message().toStdString();
  }
}

TEST_F(BatchTest, AFailedItemFailsAloneAndTheRunExitsOne) {
  // A folder named like an image makes an item fail when the file is read, not when the plan is
  // checked.
  QDir(folder_.Path("")).mkdir("adir.png");
  const QString plan = WritePlan(R"({"images": ["shot0.png", "adir.png", "missing.png"],
      "regions": [{"name": "inside", "crop": [150, 60, 100, 100]}, {"name": "outside", "crop": [250, 150, 100, 100]}],
      "measurements": ["snr"]})");
  const CliRun run = RunTool({"batch", plan, "--jobs", "1"});
  EXPECT_EQ(run.status, 1);
  const std::vector<Json> records = Records(run.out);
  ASSERT_EQ(records.size(), 6u);
  EXPECT_TRUE(records[0]["ok"].get<bool>());
  EXPECT_FALSE(records[1]["ok"].get<bool>());
  // Record 1 is shot0's "outside" region: 250 + 100 passes the 300-pixel width.
  EXPECT_NE(records[1]["error"].get<std::string>().find("reaches outside the 300 x 200 image"), std::string::npos);
  EXPECT_NE(records[2]["error"].get<std::string>().find("it is a folder"), std::string::npos);
  // Records 2 and 3 belong to adir.png and 4 and 5 to missing.png; all but record 0 fail, which is
  // 5 of 6.
  EXPECT_NE(records[4]["error"].get<std::string>().find("file not found"), std::string::npos);
  EXPECT_TRUE(run.err.contains("5 of 6 items failed"));
}

// ---------------------------------------------------------------- shards, resuming, merging

// Records as compared between runs: without the time each took (its "ms"
// and the SFR's line "Calt time:…").
std::vector<Json> WithoutTimes(std::vector<Json> records) {
  for (Json& record : records) {
    record.erase("ms");
    Json& lines = record["lines"];
    for (auto line = lines.begin(); line != lines.end();)
      line = line->get<std::string>().rfind("Calt time:", 0) == 0 ? lines.erase(line) : std::next(line);
  }
  return records;
}

std::vector<Json> FileRecords(const QString& path) {
  std::vector<Json> records;
  // An empty line, such as the one after the last newline, is skipped.
  for (const QByteArray& line : ReadFileBytes(path).split('\n'))
    if (!line.isEmpty()) records.push_back(Json::parse(line.toStdString()));
  return WithoutTimes(records);
}

// Sets environment variables for the life of the object, and unsets them after.
class Environment {
 public:
  // Only the pointers to the names are kept, so the name strings must outlive the object; the
  // tests pass string literals.
  explicit Environment(const std::vector<std::pair<const char*, const char*>>& variables) {
    for (const auto& [name, value] : variables) {
      qputenv(name, value);
      names_.push_back(name);
    }
  }
  ~Environment() {
    // The variables are unset rather than restored, so a value set before the object was made is
    // lost.
    for (const char* name : names_) qunsetenv(name);
  }

 private:
  std::vector<const char*> names_;
};

// Five captures: more images than some shard counts, fewer than others.
class BatchShardTest : public BatchTest {
 protected:
  void SetUp() override {
    BatchTest::SetUp();
    for (int i = 3; i < 5; ++i)
      WritePixelBuffer(folder_.Path(QString("shot%1.png").arg(i)), PictureWithEdge(300, 200, QPoint(150, 60), 7, 1.2), 95);
    plan_ = WritePlan(EdgeAndPatchPlan());
  }

  // One worker keeps the order and the timing of the run predictable; the options given are
  // appended after it.
  CliRun RunBatch(const QStringList& options) const { return RunTool(QStringList{"batch", plan_, "--jobs", "1"} + options); }

  QString plan_;
};

TEST_F(BatchShardTest, ShardsTogetherGiveTheUnshardedRecordsAndMergeIntoTheUnshardedFile) {
  const CliRun whole = RunBatch({"--out", folder_.Path("whole.jsonl"), "--summary", folder_.Path("whole.txt")});
  ASSERT_EQ(whole.status, 1) << whole.err.toStdString();  // the patches have no edge
  const std::vector<Json> unsharded = FileRecords(folder_.Path("whole.jsonl"));
  ASSERT_EQ(unsharded.size(), 5u * 4);
  // Seven shards over five images leave some shards without work, and their files must still merge
  // cleanly.
  for (int shards : {1, 2, 3, 5, 7}) {
    SCOPED_TRACE(shards);
    QStringList merge{"batch-merge", folder_.Path("merged.jsonl")};
    std::vector<Json> joined;
    for (int k = 1; k <= shards; ++k) {
      const QString part = folder_.Path(QString("part%1.jsonl").arg(k));
      RunBatch({"--shard", QString("%1/%2").arg(k).arg(shards), "--out", part});
      const std::vector<Json> records = FileRecords(part);
      joined.insert(joined.end(), records.begin(), records.end());
      merge << part;
    }
    // Joining the parts in shard order gives the unsharded order, so each shard takes a contiguous
    // run of images.
    EXPECT_EQ(joined, unsharded);
    const CliRun merged = RunTool(merge + QStringList{"--summary", folder_.Path("merged.txt")});
    EXPECT_EQ(merged.status, 1) << merged.err.toStdString();
    // The patch SFR fails once per image: 5 of 20 items.
    EXPECT_TRUE(merged.err.contains("batch-merge failed: 5 of 20 items failed")) << merged.err.toStdString();
    EXPECT_EQ(FileRecords(folder_.Path("merged.jsonl")), unsharded);
    // The summary built from the parts is byte-identical to the one from the whole run.
    EXPECT_EQ(ReadFileBytes(folder_.Path("merged.txt")), ReadFileBytes(folder_.Path("whole.txt")));
  }
}

TEST_F(BatchShardTest, CsvShardsMergeIntoTheUnshardedCsv) {
  const auto withoutTimes = [](const QString& path) {
    QStringList lines = QString::fromUtf8(ReadFileBytes(path)).split('\n', Qt::SkipEmptyParts);
    for (QString& line : lines) line = line.section(',', 0, 3) + "," + line.section(',', 5);
    return lines;
  };
  RunBatch({"--format", "csv", "--out", folder_.Path("whole.csv"), "--summary", folder_.Path("whole.txt")});
  RunBatch({"--format", "csv", "--shard", "1/2", "--out", folder_.Path("part1.csv")});
  RunBatch({"--format", "csv", "--shard", "2/2", "--out", folder_.Path("part2.csv")});
  RunTool({"batch-merge", folder_.Path("merged.csv"), folder_.Path("part1.csv"), folder_.Path("part2.csv"), "--summary",
           folder_.Path("merged.txt")});
  EXPECT_EQ(withoutTimes(folder_.Path("merged.csv")), withoutTimes(folder_.Path("whole.csv")));
  // 21 lines: one header and 20 rows; the merge keeps a single header.
  EXPECT_EQ(withoutTimes(folder_.Path("merged.csv")).size(), 21);
  EXPECT_EQ(ReadFileBytes(folder_.Path("merged.txt")), ReadFileBytes(folder_.Path("whole.txt")));
}

TEST_F(BatchShardTest, ShardAutoTakesTheShardFromSlurmOrAKubernetesIndexedJob) {
  const auto imagesOf = [&](const QString& out) {
    std::set<std::string> images;
    for (const Json& record : FileRecords(out)) images.insert(record["image"].get<std::string>());
    return images;
  };
  RunBatch({"--shard", "2/3", "--out", folder_.Path("expected.jsonl")});
  const std::set<std::string> second = imagesOf(folder_.Path("expected.jsonl"));
  // Shard 2 of 3 over five images covers two of them.
  ASSERT_EQ(second.size(), 2u);  // shot2, shot3
  const struct {
    const char* name;
    std::vector<std::pair<const char*, const char*>> variables;
    QStringList options;
  } cases[] = {
      {"a Slurm array 4-6", {{"SLURM_ARRAY_TASK_ID", "5"}, {"SLURM_ARRAY_TASK_MIN", "4"}, {"SLURM_ARRAY_TASK_COUNT", "3"}}, {}},
      {"a Kubernetes Indexed Job", {{"JOB_COMPLETION_INDEX", "1"}}, {"--shards", "3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Environment environment(c.variables);
    const CliRun run = RunBatch(QStringList{"--shard", "auto", "--out", folder_.Path("auto.jsonl")} + c.options);
    EXPECT_EQ(imagesOf(folder_.Path("auto.jsonl")), second) << run.err.toStdString();
  }
}

TEST_F(BatchShardTest, ABadShardIsBadUsage) {
  const struct {
    const char* name;
    std::vector<std::pair<const char*, const char*>> variables;
    QStringList options;
    const char* message;
  } cases[] = {
      {"K of 0", {}, {"--shard", "1/0"}, "--shard must be K/N with 1 <= K <= N"},
      {"K beyond N", {}, {"--shard", "4/3"}, "--shard must be K/N with 1 <= K <= N"},
      {"K counted from 0", {}, {"--shard", "0/3"}, "--shard must be K/N with 1 <= K <= N"},
      {"no N", {}, {"--shard", "2"}, "--shard must be K/N"},
      {"auto without a scheduler", {}, {"--shard", "auto"}, "needs SLURM_ARRAY_TASK_ID"},
      {"a Slurm task without its count", {{"SLURM_ARRAY_TASK_ID", "1"}}, {"--shard", "auto"},
       "SLURM_ARRAY_TASK_COUNT or SLURM_ARRAY_TASK_MIN is not"},
      {"an Indexed Job without --shards", {{"JOB_COMPLETION_INDEX", "0"}}, {"--shard", "auto"},
       "JOB_COMPLETION_INDEX needs --shards N"},
      {"an index beyond --shards", {{"JOB_COMPLETION_INDEX", "3"}}, {"--shard", "auto", "--shards", "3"},
       "give shard 4 of 3"},
      {"--shards without auto", {}, {"--shard", "1/2", "--shards", "2"}, "--shards goes with --shard auto"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Environment environment(c.variables);
    const CliRun run = RunBatch(QStringList{"--out", folder_.Path("out.jsonl")} + c.options);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    // Every bad shard is caught before the output is opened.
    EXPECT_FALSE(QFile::exists(folder_.Path("out.jsonl")));
  }
}

TEST_F(BatchShardTest, ResumeSkipsTheRecordedItemsAndDropsATornLastLine) {
  const QString out = folder_.Path("out.jsonl");
  RunBatch({"--out", out, "--summary", folder_.Path("whole.txt")});
  const QByteArray whole = ReadFileBytes(out);
  const QList<QByteArray> lines = whole.split('\n');
  const struct {
    const char* name;
    QByteArray start;
    int resumed;
  } cases[] = {
      {"seven records", whole.left(whole.indexOf(lines[7])), 7},
      {"seven records and half of the eighth", whole.left(whole.indexOf(lines[7]) + lines[7].size() / 2), 7},
      {"every record", whole, 20},
      {"no file", QByteArray(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(out);
    if (c.resumed > 0) folder_.WriteFile("out.jsonl", c.start);
    const CliRun run = RunTool({"--json", "batch", plan_, "--jobs", "1", "--resume", "--out", out, "--summary",
                                folder_.Path("resumed.txt")});
    const Json result = Json::parse(run.out.toStdString());
    EXPECT_EQ(result["values"]["resumed"], c.resumed);
    // "written" counts the records in the file at the end, resumed ones included.
    EXPECT_EQ(result["values"]["written"], 20);
    EXPECT_EQ(FileRecords(out), WithoutTimes(Records(QString::fromUtf8(whole))));
    // The summary covers all 20 records, not only those run in this call.
    EXPECT_EQ(ReadFileBytes(folder_.Path("resumed.txt")), ReadFileBytes(folder_.Path("whole.txt")));
  }
}

TEST_F(BatchShardTest, ResumeRefusesAFileOfAnotherPlanOrADamagedLine) {
  const QString out = folder_.Path("out.jsonl");
  RunBatch({"--out", out});
  const QByteArray whole = ReadFileBytes(out);
  const struct {
    const char* name;
    QByteArray bytes;
    const char* message;
  } cases[] = {
      {"another plan's records", whole.mid(whole.indexOf('\n') + 1), "line 1 is not item 1 of this plan"},
      {"a damaged line", whole.left(whole.indexOf('\n') + 1) + "{\"image\":\n" + whole, "line 2 is not a record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.WriteFile("out.jsonl", c.bytes);
    const CliRun run = RunBatch({"--resume", "--out", out});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    // A refused resume leaves the existing file byte for byte as it was.
    EXPECT_EQ(ReadFileBytes(out), c.bytes);
  }
  const CliRun csv = RunBatch({"--resume", "--out", folder_.Path("out.csv"), "--format", "csv"});
  EXPECT_EQ(csv.status, 2);
  // Resume works only on JSON Lines, so a CSV output is refused.
  EXPECT_TRUE(csv.err.contains("--resume carries on a JSON Lines file")) << csv.err.toStdString();
}

TEST_F(BatchShardTest, MergeNamesAMissingOrDamagedPartAndWritesNothing) {
  RunBatch({"--shard", "1/2", "--out", folder_.Path("part1.jsonl")});
  RunBatch({"--shard", "2/2", "--out", folder_.Path("part2.jsonl")});
  const QByteArray second = ReadFileBytes(folder_.Path("part2.jsonl"));
  RunBatch({"--shard", "2/2", "--format", "csv", "--out", folder_.Path("part2.csv")});
  const QByteArray csv = ReadFileBytes(folder_.Path("part2.csv"));
  RunBatch({"--shard", "1/2", "--format", "csv", "--out", folder_.Path("part1.csv")});
  const struct {
    const char* name;
    const char* part;
    QByteArray bytes;  // empty: the part is missing
    const char* message;
  } cases[] = {
      {"a missing part", "part2.jsonl", {}, "part2.jsonl\": file not found"},
      {"a torn last line", "part2.jsonl", second.left(second.size() - 20), "part2.jsonl\": line 12 is cut short"},
      {"a line that is not a record", "part2.jsonl", "[1, 2]\n" + second, "part2.jsonl\": line 1 is not a record"},
      {"a CSV row with a field missing", "part2.csv", csv.left(csv.lastIndexOf(',')) + "\n", "part2.csv\": line 13 is not a record"},
      {"a CSV part that is not CSV", "part2.csv", "garbage\n", "part2.csv\": line 1 is not a record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString part = folder_.Path(c.part);
    QFile::remove(part);
    if (!c.bytes.isEmpty()) folder_.WriteFile(c.part, c.bytes);
    // Replacing "2" with "1" names the first part in the same format as the damaged one.
    const QString first = folder_.Path(QString(c.part).replace("2", "1"));
    const CliRun run = RunTool({"batch-merge", folder_.Path("merged"), first, part, "--summary", folder_.Path("summary.txt")});
    // A damaged part gives exit status 1, not the 2 given for bad usage.
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(folder_.Path("merged")));
    // Every part is checked before anything is written, so neither the merged file nor the summary
    // appears.
    EXPECT_FALSE(QFile::exists(folder_.Path("summary.txt")));
  }
}

TEST_F(BatchShardTest, AnOutputThatNamesAnInputIsRefused) {
  const QByteArray plan = ReadFileBytes(plan_);
  const QByteArray image = ReadFileBytes(folder_.Path("shot1.png"));
  // The link gives a second path to shot1.png, which the check must see through.
  QFile::link(folder_.Path("shot1.png"), folder_.Path("link.png"));
  const struct {
    const char* name;
    QStringList options;
    const char* message;
  } cases[] = {
      {"the plan as --out", {"--out", plan_}, "--out \"" },
      {"the plan as --summary", {"--summary", folder_.Path("./plan.json")}, "names the input"},
      {"an image as --out", {"--out", folder_.Path("shot1.png")}, "names the input"},
      {"a link to an image as --summary", {"--summary", folder_.Path("link.png")}, "names the input"},
      {"--summary as --out", {"--out", folder_.Path("o.txt"), "--summary", folder_.Path("sub/../o.txt")},
       "names --out"},
  };
  // The "sub" folder must exist so that "sub/../o.txt" resolves on disk to o.txt.
  QDir(folder_.Path("")).mkdir("sub");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = RunBatch(c.options);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("choose another file")) << run.err.toStdString();
    EXPECT_EQ(ReadFileBytes(plan_), plan);
    // The refusal comes before any write, so the plan and the image keep their bytes.
    EXPECT_EQ(ReadFileBytes(folder_.Path("shot1.png")), image);
  }
  // A merge whose output is one of its parts is refused in the same way.
  const CliRun merge = RunTool({"batch-merge", plan_, folder_.Path("part.jsonl"), plan_});
  EXPECT_EQ(merge.status, 2);
  EXPECT_EQ(ReadFileBytes(plan_), plan);
}

TEST_F(BatchShardTest, NoCurvesKeepsEveryFigureAndDropsTheCurves) {
  const QString plan = WritePlan(R"({"images": ["shot0.png"], "regions": [{"name": "edge", "crop": [150, 60, 100, 100]}],
      "measurements": ["sfr", "esfr", "snr"]})");
  const CliRun full = RunTool({"batch", plan, "--jobs", "1"});
  const CliRun lean = RunTool({"batch", plan, "--jobs", "1", "--no-curves"});
  const std::vector<Json> withCurves = WithoutTimes(Records(full.out));
  const std::vector<Json> withoutCurves = WithoutTimes(Records(lean.out));
  ASSERT_EQ(withCurves.size(), 3u);
  ASSERT_EQ(withoutCurves.size(), 3u);
  // The curve keys are listed per record in plan order: sfr has "esf", esfr has "curve" and "esf",
  // and snr has none.
  const std::vector<std::vector<std::string>> curves = {{"esf"}, {"curve", "esf"}, {}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(withCurves[i]["measurement"].get<std::string>());
    Json values = withCurves[i]["values"];
    for (const std::string& curve : curves[i]) {
      EXPECT_TRUE(values[curve].is_array() && values[curve][0].is_array());  // a list of points
      values.erase(curve);
    }
    // With the curves erased, the full values must equal the lean ones, so --no-curves removes
    // nothing else.
    EXPECT_EQ(withoutCurves[i]["values"], values);  // figures, points and colour lists kept
    EXPECT_EQ(withoutCurves[i]["lines"], withCurves[i]["lines"]);
  }
  EXPECT_TRUE(withoutCurves[2]["values"]["hsl"].is_array());
  // The curves make up most of the output: the lean run is under a quarter of the full size.
  EXPECT_LT(lean.out.size() * 4, full.out.size());
}

// ---------------------------------------------------------------- a running batch

// A batch of one image with many items, run as its own process.
class RunningBatchTest : public BatchTest {
 protected:
  void SetUp() override {
    BatchTest::SetUp();
    QByteArray regions;
    // 400 regions on one image make a run long enough to interrupt while it goes on.
    for (int r = 0; r < 400; ++r) regions += QByteArray(r ? "," : "") + R"({"name": "e", "crop": [150, 60, 100, 100]})";
    plan_ = WritePlan(R"({"images": ["shot0.png"], "regions": [)" + regions + R"(], "measurements": ["sfr"]})");
  }

  void Start(QProcess& process, const QStringList& options) const {
    process.start(SNIPVIEW_CLI_PATH, QStringList{"batch", plan_, "--out", out_} + options);
    // A failed start aborts only this helper; the calling test goes on.
    ASSERT_TRUE(process.waitForStarted());
  }

  // Waits until the output holds |lines| records while the run goes on.
  bool WaitForRecords(QProcess& process, int lines) const {
    QElapsedTimer clock;
    clock.start();
    while (process.state() == QProcess::Running && clock.elapsed() < 60000) {
      // The record count is the number of newlines, so a half-written last line is not counted;
      // the file is polled every 5 ms.
      if (ReadFileBytes(out_).count('\n') >= lines) return true;
      QThread::msleep(5);
    }
    return false;
  }

  // folder_ is a member of the base class and is built first, so its path is ready here.
  QString out_ = folder_.Path("out.jsonl");
  QString plan_;
};

TEST_F(RunningBatchTest, ARunKilledAndResumedGivesTheRecordsOfOneUninterruptedRun) {
  QProcess killed;
  Start(killed, {"--jobs", "1", "--no-curves"});
  ASSERT_TRUE(WaitForRecords(killed, 3)) << "the records reach the file while the run goes on";
  ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
  killed.waitForFinished();
  const qsizetype kept = ReadFileBytes(out_).count('\n');
  EXPECT_LT(kept, 400);
  QProcess resumed;
  // The resumed run uses two workers and must still produce the records of a one-worker run.
  Start(resumed, {"--jobs", "2", "--no-curves", "--resume"});
  ASSERT_TRUE(resumed.waitForFinished(300000));
  EXPECT_EQ(resumed.exitCode(), 0) << resumed.readAllStandardError().toStdString();
  const std::vector<Json> records = FileRecords(out_);
  QProcess whole;
  out_ = folder_.Path("whole.jsonl");
  Start(whole, {"--jobs", "1", "--no-curves"});
  ASSERT_TRUE(whole.waitForFinished(300000));
  EXPECT_EQ(records, FileRecords(out_));
  EXPECT_EQ(records.size(), 400u);
}

TEST_F(RunningBatchTest, CtrlCInAOneWorkerRunStopsAfterTheCurrentItem) {
  QProcess process;
  Start(process, {"--jobs", "1"});
  ASSERT_TRUE(WaitForRecords(process, 1));
  ::kill(static_cast<pid_t>(process.processId()), SIGINT);
  ASSERT_TRUE(process.waitForFinished(300000));
  EXPECT_EQ(process.exitCode(), 1);
  const QString err = QString::fromUtf8(process.readAllStandardError());
  EXPECT_TRUE(err.contains("batch failed: stopped after ")) << err.toStdString();
  const qsizetype written = ReadFileBytes(out_).count('\n');
  EXPECT_LT(written, 400);
  // The count in the message must equal the records actually written.
  EXPECT_TRUE(err.contains(QString("stopped after %1 of 400 items").arg(written))) << err.toStdString();
}

// The processes whose parent is |pid|.
int ChildProcesses(qint64 pid) {
  int children = 0;
  // Under Linux, /proc/<pid>/task/<tid>/children lists the child pids started by each thread, so
  // the children are summed over all threads.
  QDirIterator tasks(QString("/proc/%1/task").arg(pid), QDir::Dirs | QDir::NoDotAndDotDot);
  while (tasks.hasNext())
    children += QString::fromLatin1(ReadFileBytes(tasks.next() + "/children")).split(' ', Qt::SkipEmptyParts).size();
  return children;
}

TEST_F(RunningBatchTest, TheItemsOfOneImageSpreadOverTheWorkers) {
  QProcess process;
  Start(process, {"--jobs", "2", "--no-curves"});
  int most = 0;
  // The loop stops once two children are seen, or when the run ends first.
  while (process.state() == QProcess::Running && most < 2) {
    most = std::max(most, ChildProcesses(process.processId()));
    QThread::msleep(5);
  }
  // The run is killed early, since only the worker count matters here.
  process.kill();
  process.waitForFinished();
  EXPECT_EQ(most, 2);
}

// A failed measurement's record carries the reason as its error, never the
// last line it printed (for the e-SFR, the separator below the reason).
TEST_F(BatchTest, AFailedRecordsErrorIsTheReason) {
  const QString plan = WritePlan(R"({"images": ["shot0.png"],
      "regions": [{"name": "patch", "fraction": [0.0, 0.0, 0.2, 0.2]}], "measurements": ["esfr"]})");
  const CliRun run = RunTool({"batch", plan, "--jobs", "1"});
  EXPECT_EQ(run.status, 1);
  const std::vector<Json> records = Records(run.out);
  ASSERT_EQ(records.size(), 1u);
  // A flat patch has no edge, so the e-SFR fails with that reason.
  EXPECT_EQ(records[0]["error"], "no edge in the crop area");
  // The failed record still carries its value fields, with null where a figure is missing.
  EXPECT_TRUE(records[0]["values"]["angle"].is_null());
}

}  // namespace
