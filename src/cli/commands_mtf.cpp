#include "base/tick_counter.h"
#include "cli/cli.h"
#include "sharpness/chart_series_sink.h"
#include "sharpness/mtf.h"
#include "sharpness/python_engine.h"

namespace {

// The MTF command on the crop area of an image; the whole image plays the
// main image, whose height gives LW/PH. Message boxes of the measurement
// come out as lines where they would pop up; with --script1 the output is
// the generated first script instead of the lines.
CliResult Mtf(const CliRequest& request) {
  const PixelBuffer image = ReadInputImage(request.arguments.at(0));
  PixelBuffer crop = CropPaneOf(request, image);

  // Lines and message boxes in the order they appear.
  class Host : public EngineScriptHost {
   public:
    Host(PythonEngine* engine, const QString& problem, StringListLog& log)
        : EngineScriptHost(engine, problem), log_(log) {}
    void ShowMessage(const QString& message) override {
      EngineScriptHost::ShowMessage(message);
      log_.Append(message);
    }

   private:
    StringListLog& log_;
  };
  QString problem;
  PythonEngine* engine = PythonEngine::Get(&problem);
  StringListLog log;
  Host host(engine, problem, log);
  const double start = TickMs();
  const MtfResult mtf = MTF_edge_python(image.height(), crop, host);
  const double seconds = (TickMs() - start) / 1000;
  ChartSeriesRecord chart;
  ReportMtf(mtf, seconds, chart, log);

  CliResult result;
  result.ok = mtf.Ok();
  result.failure = mtf.failure.value_or(QString());
  const QString script1 = host.Scripts().isEmpty() ? QString() : host.Scripts().first();
  if (request.HasOption("--script1") && !request.json && !script1.isEmpty()) {
    result.lines = QStringList{script1};
    return result;
  }
  result.lines = log.Lines();
  nlohmann::ordered_json& values = result.values;
  if (mtf.Ok()) {
    values["seconds"] = seconds;
    values["rise"] = *mtf.rise;
    values["rise_per_ph"] = *mtf.risePerPH;
    values["mtf50"] = NumberOrNull(mtf.mtf50);
    values["mtf30"] = NumberOrNull(mtf.mtf30);
    values["mtf10"] = NumberOrNull(mtf.mtf10);
    values["lwph50"] = NumberOrNull(mtf.lwph50);
    values["lwph30"] = NumberOrNull(mtf.lwph30);
    values["lwph10"] = NumberOrNull(mtf.lwph10);
    nlohmann::ordered_json curve = nlohmann::ordered_json::array();
    for (const float_XY0& p : mtf.curve) curve.push_back({p.X, p.Y});
    values["curve"] = std::move(curve);
  }
  if (request.HasOption("--script1")) values["script1"] = script1.toStdString();
  return result;
}

}  // namespace

std::vector<CliCommand> MtfCliCommands() {
  return {
      {"mtf", "[--script1] IMAGE",
       "MTF50/30/10 of the slanted edge in the crop area (--script1: print the first script)",
       1, 1, {"--script1"}, {}, Mtf},
  };
}
