#pragma once
// Mill tools as the tests build them: kind and radius, the other fields zero.

#include "machining/MTOOL.h"

namespace testsupport {

inline MillTool flatTool(double radius) {
  MillTool tool{};
  tool.kind = MTOOL_FLAT;
  tool.radius = radius;
  return tool;
}

// A ball end mill: the corner radius is the radius.
inline MillTool ballTool(double radius) {
  MillTool tool{};
  tool.kind = MTOOL_BALL;
  tool.radius = radius;
  tool.cornerRadius = radius;
  return tool;
}

}  // namespace testsupport
