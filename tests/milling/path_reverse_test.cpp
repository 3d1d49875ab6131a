// Reverse post: toolpath files read back by their kind, then dropped onto the part with the
// operation's engage and retract. The dropped moves are judged by the independent part judge:
// no gouge, the tool on the part along the program's XY, the program's corners given back.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/status.h"
#include "machining/cls.h"
#include "milling/path.h"
#include "support/mill_job.h"
#include "support/path_check.h"
#include "support/tmpdir.h"

namespace {

using testsupport::setField;

void writeFile(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// A square around (20, 20) cut below any part, so that only the drop puts it on the part.
const char kProgram[] =
    "%\n"
    "N10 G0 X5 Y5 Z30\n"
    "N20 G1 Z-10 F500\n"
    "N30 X35 (along the bottom edge X99)\n"
    "N40 Y35\r\n"
    "N50 X5\n"
    "N60 Y5\n"
    "N70 G0 Z30\n";
const Point3 kCorners[] = {{5, 5, 0}, {35, 5, 0}, {35, 35, 0}, {5, 35, 0}};

ClsList *readProgram(const testsupport::TempDir &dir) {
  writeFile(dir.at("square.nc"), kProgram);
  ClsList *source = nullptr;
  EXPECT_EQ(pathReadToolpathFile(dir.at("square.nc").c_str(), 1, "Reverse Post", "t", nullptr, nullptr, nullptr,
                                 &source),
            ST_OK);
  return source;
}

// XY distance of p from the closed square of the program.
double distanceToSquare(const Point3 &p) {
  double best = 1e9;
  for (int i = 0; i < 4; ++i) {
    const Point3 &a = kCorners[i], &b = kCorners[(i + 1) % 4];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double f = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    best = std::min(best, std::hypot(p.x - a.x - f * dx, p.y - a.y - f * dy));
  }
  return best;
}

TEST(pathReversePost, ProgramDroppedOntoThePartKeepsItsCornersAndGougesNothing) {
  bsInitTolerances(1);
  struct Case {
    const char *name;
    std::vector<testsupport::Triangle3> part;
    double top;   // the part's highest point
  } cases[] = {
      {"plate at z 2", testsupport::boxTriangles(0, 0, -5, 40, 40, 2), 2},
      {"dome",
       testsupport::heightField(0, 0, 40, 40, 40, 40,
                                [](double x, double y) {
                                  return 5 - 0.004 * ((x - 20) * (x - 20) + (y - 20) * (y - 20));
                                }),
       5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    ClsList *source = readProgram(dir);
    ASSERT_NE(source, nullptr);
    testsupport::MillJob job(c.part, 4.0, 2.0, 0.01, 1.0);
    ASSERT_EQ(pathReversePost(source, job.proj, &job.cut, &job.engRet, &job.clearance, nullptr, job.list), ST_OK);
    clsFree(&source);
    const auto moves = testsupport::pathMoves(job.list);
    testsupport::PartJudge judge(job.triangles, *job.tool);
    testsupport::expectNoGouge(judge, moves, 0.25, 0.02);
    std::vector<Point3> cuts;
    for (const auto &m : moves)
      if (m.motion == MOTION_CUT) cuts.push_back(m.p);
    ASSERT_GT(cuts.size(), 4u);
    for (const Point3 &p : cuts) {
      // On the part: not in it (judged above) and not above it.
      EXPECT_LT(judge.gap(p, 1.0), 0.03) << p.x << " " << p.y << " " << p.z;
      // Along the program's square (the approach from above at (5, 5) included).
      EXPECT_LT(distanceToSquare(p), 1e-6) << p.x << " " << p.y;
    }
    for (const Point3 &corner : kCorners) {
      bool found = false;
      for (const Point3 &p : cuts) found = found || std::hypot(p.x - corner.x, p.y - corner.y) < 1e-6;
      EXPECT_TRUE(found) << corner.x << " " << corner.y;
    }
    // The toolpath starts and ends at the clearance height: the part's top plus 5.
    ASSERT_FALSE(moves.empty());
    EXPECT_GE(moves.front().p.z, c.top + 5 - 0.01);
    EXPECT_GE(moves.back().p.z, c.top + 5 - 0.01);
    EXPECT_NE(moves.front().motion, int(MOTION_CUT));
    EXPECT_NE(moves.back().motion, int(MOTION_CUT));
  }
}

TEST(pathReversePost, StatusCases) {
  bsInitTolerances(1);
  testsupport::TempDir dir;
  ClsList *source = readProgram(dir);
  ASSERT_NE(source, nullptr);
  testsupport::MillJob job(testsupport::boxTriangles(0, 0, -5, 40, 40, 2), 4.0, 2.0, 0.01, 1.0);
  // No target: nothing to do.
  EXPECT_EQ(pathReversePost(source, job.proj, &job.cut, &job.engRet, &job.clearance, nullptr, nullptr), ST_OK);
  EXPECT_EQ(pathReversePost(source, nullptr, &job.cut, &job.engRet, &job.clearance, nullptr, job.list), ST_BAD_ARGS);
  EXPECT_EQ(pathReversePost(source, job.proj, nullptr, &job.engRet, &job.clearance, nullptr, job.list), ST_BAD_ARGS);
  EXPECT_EQ(pathReversePost(source, job.proj, &job.cut, nullptr, &job.clearance, nullptr, job.list), ST_BAD_ARGS);
  EXPECT_EQ(pathReversePost(source, job.proj, &job.cut, &job.engRet, nullptr, nullptr, job.list), ST_BAD_ARGS);
  MillCutParams loose = job.cut;
  setField(&loose, 8, 0.0);
  setField(&loose, 16, 0.0);
  EXPECT_EQ(pathReversePost(source, job.proj, &loose, &job.engRet, &job.clearance, nullptr, job.list),
            ST_BAD_TOLERANCE);
  // A program wholly beside the part reaches nothing: -19, the list emptied.
  writeFile(dir.at("beside.nc"), "G0 X100 Y100 Z5\nG1 X120 F100\n");
  ClsList *beside = nullptr;
  ASSERT_EQ(pathReadToolpathFile(dir.at("beside.nc").c_str(), 1, "op", "t", nullptr, nullptr, nullptr, &beside),
            ST_OK);
  EXPECT_EQ(pathReversePost(beside, job.proj, &job.cut, &job.engRet, &job.clearance, nullptr, job.list), -19);
  EXPECT_TRUE(testsupport::pathMoves(job.list).empty());
  clsFree(&beside);
  clsFree(&source);
}

// Which reader a toolpath file goes to follows its extension in any case; a file that gives no
// list is -45.
TEST(pathReadToolpathFile, ExtensionChoosesTheReader) {
  testsupport::TempDir dir;
  const std::string cl = "GOTO/1.000000,2.000000,3.000000\nGOTO/4.000000,5.000000,6.000000\n";
  const std::string gcode = "G1 X1 Y2 Z3 F100\nX4 Y5 Z6\n";
  struct Case {
    const char *file;
    const std::string *text;
    int expected;
    int moves;   // GOTO records read; -1 not checked
  } cases[] = {
      {"a.cls", &cl, ST_OK, 2},      {"b.APT", &cl, ST_OK, 2},    {"c.Cls", &cl, ST_OK, 2},
      {"d.nc", &gcode, ST_OK, 2},    {"e.tap", &gcode, ST_OK, 2}, {"f.apt.nc", &gcode, ST_OK, 2},
      {"g.nc", nullptr, -45, -1},    {"h.cls", nullptr, -45, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    if (c.text) writeFile(dir.at(c.file), *c.text);
    ClsList *list = nullptr;
    EXPECT_EQ(pathReadToolpathFile(dir.at(c.file).c_str(), 1, "op", "t", nullptr, nullptr, nullptr, &list), c.expected);
    if (c.expected != ST_OK) {
      EXPECT_EQ(list, nullptr);
      continue;
    }
    ASSERT_NE(list, nullptr);
    const auto moves = testsupport::pathMoves(list);
    ASSERT_EQ(int(moves.size()), c.moves);
    EXPECT_NEAR(moves.back().p.x, 4, 1e-9);
    EXPECT_NEAR(moves.back().p.z, 6, 1e-9);
    clsFree(&list);
  }
  // A damaged G-code file (a NUL byte) gives no list either.
  writeFile(dir.at("bad.nc"), std::string("G1 X1\0Y2\n", 9));
  ClsList *list = nullptr;
  EXPECT_EQ(pathReadToolpathFile(dir.at("bad.nc").c_str(), 1, "op", "t", nullptr, nullptr, nullptr, &list), -45);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(pathReadToolpathFile(nullptr, 1, "op", "t", nullptr, nullptr, nullptr, &list), ST_BAD_ARGS);
}

}  // namespace
