#pragma once

#include "camera/video_capture.h"

// A stand-in camera whose frames are red on the left half and blue on the
// right, 160 x 60 pixels at 30 frames a second.
inline CaptureStandIn HalfRedCamera() {
  return {"videotestsrc is-live=true pattern=red ! video/x-raw,width=80,height=60 ! videobox right=-80 fill=blue",
          {"Test Camera"},
          "video/x-raw,format=I420,width=160,height=60,framerate=30/1"};
}

// The camera of the demonstration program: 640 x 480, red on the left half,
// blue on the right, with the running time written over it (the text needs
// the pango plugin of gstreamer1.0-x).
inline CaptureStandIn DemoCamera() {
  return {"videotestsrc is-live=true pattern=red ! video/x-raw,width=320,height=480 ! "
          "videobox right=-320 fill=blue ! videoconvert ! timeoverlay font-desc=\"Sans 24\"",
          {"Test Camera", "Test Camera"},
          "video/x-raw,format=I420,width=640,height=480,framerate=30/1"};
}

// A stand-in camera of the test pattern in two sizes.
inline CaptureStandIn TwoSizeCamera() {
  return {"videotestsrc is-live=true",
          {"Test Camera"},
          "video/x-raw,format=YUY2,width=320,height=240,framerate=30/1; "
          "video/x-raw,format=YUY2,width=160,height=120,framerate=30/1"};
}
