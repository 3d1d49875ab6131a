#pragma once
// A camera for the view's input tests: looking down onto the XY plane at one pixel per model
// unit, the window `width` by `height` pixels with the model origin at its centre.
#include "app/vwport.h"

namespace testsupport {

inline CViewPort pixelCamera(int width = 200, int height = 100) {
  CViewPort vp;
  vp.width = width;
  vp.height = height;
  vp.SetCamera({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
  vp.xMin = -width / 2.0;
  vp.xMax = width / 2.0;
  vp.yMin = -height / 2.0;
  vp.yMax = height / 2.0;
  return vp;
}

}  // namespace testsupport
