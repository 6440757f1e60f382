#pragma once

#include "camera/video_capture.h"

// A stand-in camera whose frames are red on the left half and blue on the
// right, 160 x 60 pixels at 30 frames a second.
inline CaptureStandIn HalfRedCamera() {
  return {"videotestsrc is-live=true pattern=red ! video/x-raw,width=80,height=60 ! videobox right=-80 fill=blue",
          {"Test Camera"},
          "video/x-raw,format=I420,width=160,height=60,framerate=30/1"};
}

// A stand-in camera of the test pattern in two sizes.
inline CaptureStandIn TwoSizeCamera() {
  return {"videotestsrc is-live=true",
          {"Test Camera"},
          "video/x-raw,format=YUY2,width=320,height=240,framerate=30/1; "
          "video/x-raw,format=YUY2,width=160,height=120,framerate=30/1"};
}
