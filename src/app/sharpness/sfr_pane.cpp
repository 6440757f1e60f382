#include "app/sharpness/sfr_pane.h"

#include "panes/image_pane.h"

SfrCommandResult RunSfrCommand(ImagePane& cropPane, QSize mainImage, ChartSeriesSink& chart,
                               ResultLog& log) {
  SfrCommandResult result = RunSfrCommand(cropPane.Buffer(), mainImage, chart, log);
  cropPane.Changed();
  cropPane.SetDisplayedSize(cropPane.BufferWidth(), cropPane.BufferHeight());
  return result;
}
