#pragma once
// A 3-axis milling job for driver tests: a part from triangles, a standard tool, the projection
// object over them, the cut and engage/retract blocks (fields set by offset), the clearance and
// an output list holding its MOTION/START word.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "machining/MTOOL.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "milling/proj.h"
#include "support/proj_part.h"

namespace testsupport {

struct MillToolFree {
  void operator()(MillTool *t) const { MTOOLFree(&t); }
};
using MillToolPtr = std::unique_ptr<MillTool, MillToolFree>;

inline MillToolPtr standardMillTool(double diameter, double corner) {
  MillTool *t = nullptr;
  EXPECT_EQ(MTOOLCreate("t", 0, diameter, corner, 20.0, 50.0, 0.0, 0.0, 0, 0.0, MTOOL_KIND_FROM_GEOMETRY, diameter,
                        0.0, nullptr, &t),
            ST_OK);
  return MillToolPtr(t);
}

template <typename Block, typename T>
void setField(Block *block, size_t offset, T value) {
  std::memcpy(reinterpret_cast<unsigned char *>(block) + offset, &value, sizeof value);
}

struct MillJob {
  std::vector<Triangle3> triangles;
  PartPtr part;
  MillToolPtr tool;
  Proj *proj = nullptr;
  MillCutParams cut{};
  MillEngRetParams engRet{};
  ClearancePlane clearance{};
  ClsList *list = nullptr;

  // Tolerances tol each side, stepover by distance, clearance 5 above the part.
  MillJob(std::vector<Triangle3> tris, double diameter, double corner, double tol, double stepover,
          double allowance = 0.0)
      : triangles(std::move(tris)), part(meshPart(triangles)), tool(standardMillTool(diameter, corner)) {
    EXPECT_EQ(projBuild(PROJ_MODE_VERTICAL, tol, tol, allowance, tool.get(), part.get(), &proj), ST_OK);
    setField(&cut, 8, tol);
    setField(&cut, 16, tol);
    setField(&cut, 24, allowance);
    setField(&cut, 64, int32_t(1));
    setField(&cut, 72, stepover);
    clearance.mode = 1;
    clearance.partDistance = 5;
    EXPECT_EQ(clsCreate(&list), ST_OK);
    list->matrix[0] = list->matrix[4] = list->matrix[8] = 1.0;
    EXPECT_EQ(clsAddPostWord("MOTION", "START", list), ST_OK);
  }
  ~MillJob() {
    projFree(&proj);
    clsFree(&list);
  }
  MillJob(const MillJob &) = delete;
  MillJob &operator=(const MillJob &) = delete;

  void method(int cutMethod, int side, double angle) {
    setField(&cut, 32, int32_t(cutMethod));
    setField(&cut, 60, int32_t(side));
    setField(&cut, 104, angle);
  }
  void bottom(double z) {
    setField(&cut, 344, int32_t(1));
    setField(&cut, 352, z);
  }
};

}  // namespace testsupport
