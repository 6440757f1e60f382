#pragma once

#include <QSize>

#include "sharpness/sfr.h"

class ImagePane;

// The SFR command on the crop pane's buffer: the pane's displayed size then
// follows its (possibly turned and narrowed) buffer.
SfrResult RunSfrCommand(ImagePane& cropPane, QSize mainImage, ChartSeriesSink& chart, ResultLog& log);
