/*
 * Runs the SFR on the crop pane's buffer, then marks the pane changed and fits its displayed size
 * to that buffer.
 */
#include "app/sharpness/sfr_pane.h"

#include "panes/image_pane.h"

SfrResult RunSfrCommand(ImagePane& cropPane, QSize mainImage, ChartSeriesSink& chart, ResultLog& log) {
  const SfrResult result = RunSfrCommand(cropPane.Buffer(), mainImage, chart, log);
  cropPane.Changed();
  cropPane.SetDisplayedSize(cropPane.BufferWidth(), cropPane.BufferHeight());
  return result;
}
