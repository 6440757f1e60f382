#include "base/numbers.h"
#include "cli/cli.h"

namespace {

CliResult Info(const CliRequest& request) {
  const PixelBuffer image = ReadInputImage(request.arguments.at(0));
  CliResult result;
  result.lines << Fmt("Size: %4d*%4d", image.width(), image.height());
  result.values["width"] = image.width();
  result.values["height"] = image.height();
  return result;
}

}  // namespace

std::vector<CliCommand> ImagingCommands() {
  return {
      {"info", "IMAGE", "the size line of the loaded image (\"Size: W*H\")", 1, 1, {}, {}, Info},
  };
}
