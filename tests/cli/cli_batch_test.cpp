#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <nlohmann/json.hpp>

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
      PixelBuffer shot = PictureWithEdge(300, 200, QPoint(150, 60), 7, 1.0 + 0.3 * i);
      WritePixelBuffer(folder_.Path(QString("shot%1.png").arg(i)), shot, 95);
    }
  }

  QString WritePlan(const QByteArray& plan) const { return folder_.WriteFile("plan.json", plan); }

  static QByteArray EdgeAndPatchPlan() {
    return R"({"images": ["shot*.png"],
               "regions": [{"name": "edge", "crop": [150, 60, 100, 100]},
                           {"name": "patch", "fraction": [0.0, 0.0, 0.2, 0.2]}],
               "measurements": ["sfr", "snr"]})";
  }

  static std::vector<Json> Records(const QString& jsonl) {
    std::vector<Json> records;
    for (const QString& line : jsonl.split('\n', Qt::SkipEmptyParts)) records.push_back(Json::parse(line.toStdString()));
    return records;
  }

  // The values the single command gives with --json for the same item.
  static Json SingleValues(const QString& command, const QString& crop, const QString& image) {
    const CliRun run = RunTool({"--json", command, "--crop", crop, image});
    return Json::parse(run.out.toStdString())["values"];
  }

  TempFolder folder_;
};

TEST_F(BatchTest, RecordsEqualTheSingleCommandsInThePlansOrder) {
  const CliRun run = RunTool({"batch", WritePlan(EdgeAndPatchPlan()), "--jobs", "1"});
  ASSERT_EQ(run.status, 1) << run.err.toStdString();  // the patch has no edge: its SFR fails
  const std::vector<Json> records = Records(run.out);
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
    const QString image = folder_.Path(QString("shot%1.png").arg(c.index / 4));
    EXPECT_EQ(record["image"], image.toStdString());
    EXPECT_EQ(record["region"], c.region);
    EXPECT_EQ(record["measurement"], c.measurement);
    EXPECT_EQ(record["ok"], c.ok);
    EXPECT_EQ(record["values"], SingleValues(c.measurement, c.crop, image));
    EXPECT_EQ(record.contains("error"), !c.ok);
  }
  EXPECT_TRUE(run.err.contains("edge sfr rise: n=3 min="));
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
    EXPECT_EQ(process.exitCode(), 1);
    QStringList lines = QString::fromUtf8(ReadFileBytes(out)).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 13);
    EXPECT_TRUE(lines[0].startsWith("image,region,measurement,ok,ms,error,rise,slope,"));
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = RunTool({"batch", WritePlan(c.plan), "--out", folder_.Path("out.jsonl")});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(folder_.Path("out.jsonl")));
  }
  const CliRun folderOut = RunTool({"batch", WritePlan(EdgeAndPatchPlan()), "--out", folder_.Path(".")});
  EXPECT_EQ(folderOut.status, 2);
  EXPECT_TRUE(folderOut.err.contains("it is a folder")) << folderOut.err.toStdString();
}

TEST_F(BatchTest, APlanInMemoryIsCheckedAsTheBatchReadsItsFile) {
  EXPECT_NO_THROW(CheckBatchPlan(EdgeAndPatchPlan(), folder_.Path("")));
  // The globs match in the folder given, not in the working folder.
  try {
    CheckBatchPlan(EdgeAndPatchPlan(), folder_.Path("elsewhere"));
    ADD_FAILURE() << "a glob matching nothing was accepted";
  } catch (const CliUsageError& error) {
    EXPECT_TRUE(error.Message().contains("batch plan $.images[0]: \"shot*.png\" matches no file"))
        << error.Message().toStdString();
  }
}

TEST_F(BatchTest, AFailedItemFailsAloneAndTheRunExitsOne) {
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
  EXPECT_NE(records[1]["error"].get<std::string>().find("reaches outside the 300 x 200 image"), std::string::npos);
  EXPECT_NE(records[2]["error"].get<std::string>().find("it is a folder"), std::string::npos);
  EXPECT_NE(records[4]["error"].get<std::string>().find("file not found"), std::string::npos);
  EXPECT_TRUE(run.err.contains("5 of 6 items failed"));
}

}  // namespace
