// G-code programs read back into cutter-location lists: modal motion, planes, arcs in every centre
// mode, spindle and feed words, comments, line ends, coordinate modes and damaged programs.

#include "milling/GCode.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/status.h"
#include "host/host.h"
#include "machining/cls.h"
#include "support/cls_build.h"
#include "support/tmpdir.h"

namespace {

using testsupport::clsRecords;

// The pointers in records point into list, so they hold only until the fixture's TearDown frees
// it. If no list comes back, list stays null and both vectors stay empty.
struct ReadResult {
  int status = 0;
  std::vector<std::string> moves;   // records after the operation's header, one line each
  std::vector<const ClsRecord *> records;
  ClsList *list = nullptr;
};

// Rapid and feed records are written here, and other types go to the shared clsRecordText. %g
// drops trailing zeros, so a feed of 100.0 reads "FEDRAT 100 1 MMPM".
std::string textOf(const ClsRecord *r) {
  char buf[96];
  if (r->type == CLS_RAPID) return "RAPID";
  if (r->type == CLS_FEDRAT) {
    const auto *f = static_cast<const ClsFedrat *>(r->payload);
    std::snprintf(buf, sizeof buf, "FEDRAT %g %d %s", f->feed, f->feedFlag, f->unitWord);
    return buf;
  }
  return testsupport::clsRecordText(r);
}

class GCodeRead : public ::testing::Test {
protected:
  testsupport::TempDir dir;
  std::vector<ClsList *> lists;

  void TearDown() override {
    // The loop takes each pointer by reference because clsFree needs the address of the stored
    // pointer.
    for (ClsList *&l : lists) clsFree(&l);
    // Logging is process-wide state that one test below turns on; it is reset here while the
    // temporary directory holding the log still exists.
    hostSetLogPath(nullptr);
  }

  // Reads an empty program and counts what comes back: those records are the operation's header.
  // It uses metric units and the RPM flag whatever read() was given, so the header must have the
  // same number of records under either flag.
  size_t headerCount() {
    const std::string path = dir.at("empty.nc");
    std::ofstream(path, std::ios::binary) << "";
    ClsList *list = nullptr;
    EXPECT_EQ(GCodeReadFile(path.c_str(), 1, "Op", "T1", nullptr, nullptr, nullptr, 1, 0, '(', &list), ST_OK);
    const size_t n = clsRecords(list).size();
    clsFree(&list);
    return n;
  }

  // The list is handed to the fixture for freeing, so a test may call this several times and need
  // not free anything. Each call overwrites prog.nc.
  ReadResult read(const std::string &program, int metric = 1, int centreMode = 0, int rpm = 1) {
    const std::string path = dir.at("prog.nc");
    // Binary mode keeps CR LF and NUL bytes as the test wrote them. The temporary stream closes at
    // the end of this statement, so the file is complete before the reader opens it.
    std::ofstream(path, std::ios::binary) << program;
    ReadResult out;
    out.status = GCodeReadFile(path.c_str(), metric, "Op", "T1", nullptr, nullptr, nullptr, rpm, centreMode, '(',
                               &out.list);
    if (out.list) {
      lists.push_back(out.list);
      const auto all = clsRecords(out.list);
      for (size_t i = headerCount(); i < all.size(); ++i) {
        out.records.push_back(all[i]);
        out.moves.push_back(textOf(all[i]));
      }
    }
    return out;
  }
};

// Comparing one joined string makes a failure show the whole record sequence, including missing or
// extra records.
std::string join(const std::vector<std::string> &lines) {
  std::string s;
  for (const auto &l : lines) s += l + "\n";
  return s;
}

struct ProgramCase {
  const char *name;
  const char *program;
  // How I, J, K give the centre: 0 as absolute coordinates, 1 as the offset from the start to the
  // centre, 2 as the offset from the centre to the start. For a start at X10 and a centre at X0,
  // mode 1 needs I-10 and mode 2 needs I10.
  int centreMode;
  std::vector<std::string> expected;
};

TEST_F(GCodeRead, SmallProgramsGiveTheirRecords) {
  // Coordinates a line leaves out keep their last value, beginning at 0. In the G91 case (1, 1)
  // plus X1 Y-2 gives (2, -1), X1 then gives (3, -1), and G90 X0 gives (0, -1). A CIRCLE takes its
  // start from the GOTO before it, which is why a feed change on an arc line repeats that point.
  // With R, a chord of 10 needs at least 5: R5 puts the centre at its middle, R4 leaves a line.
  // The text comparison also sees the sign of a zero, hence "-0" in the clockwise axes.
  const std::vector<ProgramCase> cases = {
      {"feed word before the point", "N10 G1 X1 Y2 F100\n", 0, {"FEDRAT 100 1 MMPM", "GOTO 1 2 0"}},
      {"rapid is modal", "G0 X1\nX5\n", 0, {"RAPID", "GOTO 1 0 0", "RAPID", "GOTO 5 0 0"}},
      {"line is modal over words in any case", "g1 x1 y1\ny3 z-2\n", 0, {"GOTO 1 1 0", "GOTO 1 3 -2"}},
      {"coordinates before any motion", "X3 Y4\nG1 X1\n", 0, {"GOTO 1 4 0"}},
      {"comment cut", "G1 X1 (X9 Y9)\n", 0, {"GOTO 1 0 0"}},
      {"CR LF lines", "G1 X1\r\nY2\r\n\r\n", 0, {"GOTO 1 0 0", "GOTO 1 2 0"}},
      {"other G and M numbers ignored", "G21 G54 G1 X1 M8\nG4.1 X2\n", 0, {"GOTO 1 0 0", "GOTO 2 0 0"}},
      {"spindle waits for coordinates", "S1200 M3\nG1 X1\n", 0, {"SPINDL/RPM,1200,CLW", "GOTO 1 0 0"}},
      {"counter-clockwise spindle", "G1 X1 S800 M4\n", 0, {"SPINDL/RPM,800,CCLW", "GOTO 1 0 0"}},
      {"spindle off without coordinates", "M5\n", 0, {"SPINDL/OFF"}},
      {"spindle off with coordinates", "G0 X1 M5\n", 0, {"SPINDL/OFF", "RAPID", "GOTO 1 0 0"}},
      {"another M word drops the pending spindle", "S500 M3 M8\nG1 X1\n", 0, {"GOTO 1 0 0"}},
      {"new speed keeps the running direction", "S100 M4 G1 X1\nS200\nX2\n", 0,
       {"SPINDL/RPM,100,CCLW", "GOTO 1 0 0", "SPINDL/RPM,200,CCLW", "GOTO 2 0 0"}},
      {"G91 incremental, G90 absolute", "G1 X1 Y1\nG91 X1 Y-2\nX1\nG90 X0\n", 0,
       {"GOTO 1 1 0", "GOTO 2 -1 0", "GOTO 3 -1 0", "GOTO 0 -1 0"}},
      {"M91 incremental, M90 absolute", "G1 X1\nM91\nX1\nM90\nX1\n", 0,
       {"GOTO 1 0 0", "GOTO 2 0 0", "GOTO 1 0 0"}},
      {"M91 leaves the spindle pending", "S300 M3\nM91\nG1 X1\n", 0, {"SPINDL/RPM,300,CLW", "GOTO 1 0 0"}},
      {"R arc in XY", "G1 X0 Y0\nG2 X10 Y0 R5\n", 0, {"GOTO 0 0 0", "CIRCLE 5 0 0 / -0 -0 -1 / 5", "GOTO 10 0 0"}},
      {"feed on an arc line repeats the start", "G1 X0 Y0\nG3 X10 R5 F50\n", 0,
       {"GOTO 0 0 0", "FEDRAT 50 1 MMPM", "GOTO 0 0 0", "CIRCLE 5 0 0 / 0 0 1 / 5", "GOTO 10 0 0"}},
      {"absolute IJK", "G1 X10 Z-1\nG3 X0 Y10 I0 J0\n", 0,
       {"GOTO 10 0 -1", "CIRCLE 0 0 -1 / 0 0 1 / 10", "GOTO 0 10 -1"}},
      {"IJK from the start", "G1 X10\nG3 X0 Y10 I-10 J0\n", 1,
       {"GOTO 10 0 0", "CIRCLE 0 0 0 / 0 0 1 / 10", "GOTO 0 10 0"}},
      {"IJK to the start", "G1 X10\nG3 X0 Y10 I10 J0\n", 2,
       {"GOTO 10 0 0", "CIRCLE 0 0 0 / 0 0 1 / 10", "GOTO 0 10 0"}},
      {"ZX plane arc", "G18 G1 X0 Z0\nG2 X10 Z0 R5\n", 0,
       {"GOTO 0 0 0", "CIRCLE 5 0 0 / -0 -1 -0 / 5", "GOTO 10 0 0"}},
      {"YZ plane arc", "G19 G1 Y0 Z0\nG3 Y0 Z10 R5\n", 0,
       {"GOTO 0 0 0", "CIRCLE 0 0 5 / 1 0 0 / 5", "GOTO 0 0 10"}},
      {"R below half the chord is a line", "G1 X0\nG2 X10 R4\n", 0, {"GOTO 0 0 0", "GOTO 10 0 0"}},
      {"arc without centre data is a line", "G1 X0\nG3 X10\n", 0, {"GOTO 0 0 0", "GOTO 10 0 0"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult r = read(c.program, 1, c.centreMode);
    ASSERT_EQ(r.status, ST_OK);
    EXPECT_EQ(join(r.moves), join(c.expected));
  }
}

TEST_F(GCodeRead, UnitAndSpindleWordsFollowTheFlags) {
  // The flag changes only the unit word; the feed number stays 4.
  EXPECT_EQ(join(read("G1 X1 F4\n", 0).moves), join({"FEDRAT 4 1 IPM", "GOTO 1 0 0"}));
  // The speed is likewise passed on unconverted: 20 stays 20 and only RPM becomes RPS.
  EXPECT_EQ(join(read("S20 M4 G1 X1\n", 1, 0, 0).moves), join({"SPINDL/RPS,20,CCLW", "GOTO 1 0 0"}));
}

// Every arc written must pass through its start and end at its radius, lie in its plane and turn
// the way the G word says (positive R: the short way, negative R: the long way).
TEST_F(GCodeRead, ArcsMeetTheirEndsAndTurnTheRightWay) {
  struct ArcCase {
    const char *program;
    double sweepMin, sweepMax;   // degrees
  };
  // With I-3 J-1 from (3, 1) the centre is the origin. Clockwise to (1, 3) is the long way, about
  // 306.9 degrees, where the other way would be 53.1. The last case is an exact half turn that
  // also descends, so both its limits are 180.
  const std::vector<ArcCase> cases = {
      {"G1 X0 Y0 Z-2\nG2 X6 Y2 R5\n", 0, 180},    {"G1 X0 Y0 Z-2\nG3 X6 Y2 R5\n", 0, 180},
      {"G1 X0 Y0\nG2 X6 Y2 R-5\n", 180, 360},     {"G1 X0 Y0\nG3 X6 Y2 R-5\n", 180, 360},
      {"G1 X3 Y1\nG2 X1 Y3 I-3 J-1 F9\n", 180, 360}, {"G18 G1 X1 Z0\nG3 X0 Z-1 I-1 K0\n", 0, 180},
      {"G1 X0 Y0 Z-1\nG2 X4 Y0 Z-3 R2\n", 180, 180},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.program);
    // Centre mode 1 matters only to the I, J, K cases; the R cases give no centre offsets.
    const ReadResult r = read(k.program, 1, 1);
    ASSERT_EQ(r.status, ST_OK);
    const ClsRecord *arcRec = nullptr;
    Point3 start{}, end{};
    // Indexing i - 1 and i + 1 relies on a GOTO directly on each side of the CIRCLE. This holds in
    // the F9 case too, since the start is repeated after the feed record.
    for (size_t i = 0; i < r.records.size(); ++i) {
      if (r.records[i]->type != CLS_CIRCLE) continue;
      arcRec = r.records[i];
      start = testsupport::clsPos(r.records[i - 1]);
      end = testsupport::clsPos(r.records[i + 1]);
    }
    ASSERT_NE(arcRec, nullptr);
    const auto *a = static_cast<const ClsCircle *>(arcRec->payload);
    const Point3 n{a->axis[0], a->axis[1], a->axis[2]};
    const Point3 c{a->centre[0], a->centre[1], a->centre[2]};
    // Removes the part of the offset that lies along the axis, so the radius of a descending arc
    // is measured in its plane. This is right only for an axis of unit length.
    auto inPlane = [&](Point3 p) {
      Point3 d{p.x - c.x, p.y - c.y, p.z - c.z};
      const double h = d.x * n.x + d.y * n.y + d.z * n.z;
      return Point3{d.x - h * n.x, d.y - h * n.y, d.z - h * n.z};
    };
    const Point3 s = inPlane(start), e = inPlane(end);
    EXPECT_NEAR(std::hypot(s.x, s.y, s.z), a->radius, 1e-9);
    EXPECT_NEAR(std::hypot(e.x, e.y, e.z), a->radius, 1e-9);
    // Only the start is held to the centre's height along the axis: the end may lie elsewhere, as
    // in the case going from Z-1 to Z-3.
    EXPECT_NEAR((start.x - c.x) * n.x + (start.y - c.y) * n.y + (start.z - c.z) * n.z, 0.0, 1e-12);
    // Sweep from start to end about the axis.
    const Point3 cr{s.y * e.z - s.z * e.y, s.z * e.x - s.x * e.z, s.x * e.y - s.y * e.x};
    // The cross product along the axis and the dot product share the same scale, so their atan2
    // gives the signed angle without dividing by the radius.
    double sweep = std::atan2(cr.x * n.x + cr.y * n.y + cr.z * n.z, s.x * e.x + s.y * e.y + s.z * e.z) * 180 / M_PI;
    // Maps the angle from -180..180 to 0..360, so long arcs show as more than 180. A half turn
    // that rounding turns into -180 still comes out as 180.
    if (sweep < 0) sweep += 360;
    EXPECT_GE(sweep, k.sweepMin - 1e-6);
    EXPECT_LE(sweep, k.sweepMax + 1e-6);
  }
}

TEST_F(GCodeRead, ArcWithoutCentreIsLogged) {
  const std::string log = dir.at("log.txt");
  hostSetLogPath(log.c_str());
  ASSERT_EQ(read("G1 X0\nG2 X10 R1\nG3 X0\n").status, ST_OK);
  std::ifstream in(log);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_NE(ss.str().find("G-code line 2: arc without a centre"), std::string::npos) << ss.str();
  EXPECT_NE(ss.str().find("G-code line 3: arc without a centre"), std::string::npos) << ss.str();
}

TEST_F(GCodeRead, NumbersAreReadInTheCLocale) {
  const char *previous = std::setlocale(LC_NUMERIC, nullptr);
  // A copy is needed because a later setlocale call may overwrite the string that previous points
  // to.
  const std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
  // In this locale the decimal mark is a comma, so a locale-dependent conversion would stop at the
  // point and read 1.5 as 1.
  const ReadResult r = read("G1 X1.5 Y-.25 F12.5\n");
  // Restored before the first ASSERT, which would leave the test early and carry the German locale
  // into later tests.
  std::setlocale(LC_NUMERIC, saved.c_str());
  ASSERT_EQ(r.status, ST_OK);
  ASSERT_EQ(r.records.size(), 2u);
  // The numbers are compared directly because the texts in moves were formatted under the German
  // locale and would show 12,5. Exact equality works since 12.5, 1.5 and -0.25 have exact binary
  // forms.
  const auto *f = static_cast<const ClsFedrat *>(r.records[0]->payload);
  EXPECT_EQ(f->feed, 12.5);
  const Point3 p = testsupport::clsPos(r.records[1]);
  EXPECT_EQ(p.x, 1.5);
  EXPECT_EQ(p.y, -0.25);
}

TEST_F(GCodeRead, DamagedProgramsAreRefusedWithoutAList) {
  struct BadCase {
    const char *name;
    // A std::string can carry the NUL byte of one case, whose length of 9 is given explicitly
    // because a plain literal would end after "G1 X1".
    std::string program;
    int status;
  };
  const std::vector<BadCase> cases = {
      {"overlong number", "G1 X" + std::string(200, '1') + "\n", ST_BAD_ARGS},
      {"overlong line", "G1 X1 (" + std::string(2000, 'a') + ")\n", ST_READ_FAILED},
      {"two decimal points", "G1 X1.2.3\n", ST_READ_FAILED},
      {"sign alone", "G1 X-\n", ST_READ_FAILED},
      {"NUL byte", std::string("G1 X1\0Y2\n", 9), ST_READ_FAILED},
      {"negative speed", "S-5 M3\n", ST_READ_FAILED},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult r = read(c.program);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.list, nullptr);
  }
}

TEST_F(GCodeRead, MissingArgumentsAndFiles) {
  ClsList *list = nullptr;
  EXPECT_EQ(GCodeReadFile(nullptr, 1, "Op", "T", nullptr, nullptr, nullptr, 1, 0, '(', &list), ST_BAD_ARGS);
  EXPECT_EQ(GCodeReadFile(dir.at("x").c_str(), 1, "Op", "T", nullptr, nullptr, nullptr, 1, 0, '(', nullptr),
            ST_BAD_ARGS);
  EXPECT_EQ(GCodeReadFile(dir.at("none.nc").c_str(), 1, "Op", "T", nullptr, nullptr, nullptr, 1, 0, '(', &list), -45);
  // The pointer started null, so this shows that neither refused call that received it left a list
  // behind.
  EXPECT_EQ(list, nullptr);
}

TEST(GCodeScanNumber, StopsAtTheBuffer) {
  struct Case {
    const char *text;
    // The capacity includes the terminating zero: with 6, "12345" just fits and "123456" gives -2.
    size_t size;
    int result;
    const char *number;
    // Scanning starts on the address letter at 0 and ends after the number: "X-12.5Y3" stops at 6,
    // on the Y. Without a number only the letter is passed, giving 1.
    size_t cursor;
  };
  const std::vector<Case> cases = {
      {"X-12.5Y3", 16, 1, "-12.5", 6}, {"X +1", 16, 1, "+1", 4}, {"XY1", 16, 0, "", 1},
      {"X123456", 6, -2, "", 0},      {"X12345", 6, 1, "12345", 6},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    // Filled beforehand so that the case without a number proves an empty string is written, not
    // merely left there.
    char out[16] = "junk";
    size_t cursor = 0;
    EXPECT_EQ(GCodeScanNumber(c.text, out, c.size, &cursor), c.result);
    // After a negative result neither the buffer nor the cursor is checked, so the number and
    // cursor listed for that case are placeholders.
    if (c.result >= 0) {
      EXPECT_STREQ(out, c.number);
      EXPECT_EQ(cursor, c.cursor);
    }
  }
}

}  // namespace
