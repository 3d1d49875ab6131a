// The LinuxCNC post definitions the program ships, judged by LinuxCNC's own interpreter: real jobs
// (turn roughing of a shaft, a face and a bore; a drilling operation and a pocket) are computed,
// written as CL files, posted with each definition, and run through rs274. Every block must be
// accepted, the program end reached, and every move of the CL file found among the canonical
// moves in its order, with its end point, its arc centre and turning direction within the output
// resolution, and its kind (traverse or feed).

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/bslist.h"
#include "core/geom.h"
#include "core/ring.h"
#include "core/status.h"
#include "machining/ClsHeader.h"
#include "machining/DPath.h"
#include "machining/DTool.h"
#include "machining/MTOOL.h"
#include "machining/Machine.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/cls_transform.h"
#include "machining/mop.h"
#include "machining/mop_output.h"
#include "machining/ttool.h"
#include "milling/Path2.h"
#include "milling/SBuff.h"
#include "milling/path.h"
#include "milling/pathoutput.h"
#include "milling/proj.h"
#include "post/ppg.h"
#include "support/mill_job.h"
#include "support/proj_part.h"
#include "support/region_shape.h"
#include "support/tmpdir.h"
#include "support/trace_build.h"
#include "trace/TraceOffset_passes.h"
#include "trace/trace.h"
#include "trace/trace_arc.h"
#include "trace/tracenest.h"
#include "turning/TPath.h"

namespace {

namespace fs = std::filesystem;
using testsupport::OwnedList;
using testsupport::P;

const std::string kPosts = SPINDARA_POSTS_DIR;
constexpr const char *kRs274 = "/usr/bin/rs274";
constexpr const char *kLatheRadius = "LinuxCNC_Lathe_Radius.spm";
constexpr const char *kLatheDiameter = "LinuxCNC_Lathe_Diameter.spm";
constexpr const char *kMill = "LinuxCNC_Mill_3Axis.spm";

// The definitions write three decimals: a written coordinate is within half a unit of the last
// place of the CL value (a diameter word within half of that as a radius); rs274 prints four.
constexpr double kPointTolerance = 0.0005 + 0.00005 + 1e-9;
// A centre is a rounded start plus a rounded offset.
constexpr double kCentreTolerance = 2 * 0.0005 + 0.00005 + 1e-9;

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using testsupport::TempDir;

struct ProgramRun {
  int exitCode = -1;
  int signal = 0;   // the signal that ended it, if one did
  std::string out;  // standard output and error
};

// Runs a program in a folder with an argument vector.
ProgramRun run(const std::string &dir, const std::vector<std::string> &args) {
  ProgramRun result;
  int fds[2];
  if (pipe(fds) != 0) return result;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    if (chdir(dir.c_str()) != 0) _exit(126);
    // rs274 maps its tool table through $HOME/.tool.mmap: a home of the run's own keeps runs side
    // by side from reading each other's tables.
    setenv("HOME", dir.c_str(), 1);
    for (const char *name : {"ZQPOST_DOT_CHAR", "ZQPOST_ZSCALEFACTOR", "ZQPOST_ANGLE_MODAL", "ZQPOST_WCS", "LINTOL"})
      unsetenv(name);
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

// ---- The CL file as the checker reads it (on its own, not with the post-processor's reader)

struct V3 {
  double x = 0, y = 0, z = 0;
};
double maxDelta(const V3 &a, const V3 &b) {
  return std::max({std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z)});
}

enum ClKind { CL_RAPID, CL_FEED, CL_ARC, CL_HOLE };

struct ClMove {
  ClKind kind;
  V3 end;
  V3 centre, axis;        // arcs
  double depth = 0, clear = 0;  // holes: the feed goes to z - depth from z + clear
  int line = 0;
};

std::vector<double> numbersOf(const std::string &text) {
  std::vector<double> out;
  std::istringstream in(text);
  for (std::string field; std::getline(in, field, ',');) {
    char *end = nullptr;
    const double v = std::strtod(field.c_str(), &end);
    if (end != field.c_str()) out.push_back(v);
  }
  return out;
}

std::vector<ClMove> clMoves(const std::string &path) {
  std::vector<ClMove> moves;
  std::ifstream in(path);
  bool rapid = false, cycle = false, arc = false;
  V3 centre, axis;
  double depth = 0, clear = 0;
  int line = 0;
  for (std::string text; std::getline(in, text);) {
    ++line;
    const size_t slash = text.find('/');
    const std::string word = text.substr(0, slash), rest = slash == std::string::npos ? "" : text.substr(slash + 1);
    if (word == "RAPID") {
      rapid = true;
    } else if (word == "FEDRAT") {
      rapid = false;
    } else if (word == "CIRCLE") {
      const std::vector<double> v = numbersOf(rest);
      EXPECT_EQ(v.size(), 7u) << text;
      if (v.size() < 7) continue;
      centre = {v[0], v[1], v[2]};
      axis = {v[3], v[4], v[5]};
      arc = true;
    } else if (word == "CYCLE") {
      cycle = rest != "OFF";
      if (!cycle) continue;
      const std::vector<double> v = numbersOf(rest);
      depth = v.empty() ? 0 : v[0];
      const size_t at = rest.find("CLEAR,");
      clear = at == std::string::npos ? 0 : std::strtod(rest.c_str() + at + 6, nullptr);
    } else if (word == "GOTO") {
      const std::vector<double> v = numbersOf(rest);
      EXPECT_GE(v.size(), 3u) << text;
      if (v.size() < 3) continue;
      ClMove m{cycle ? CL_HOLE : arc ? CL_ARC : rapid ? CL_RAPID : CL_FEED, {v[0], v[1], v[2]}, centre, axis,
               depth, clear, line};
      moves.push_back(m);
      arc = false;
    }
  }
  return moves;
}

// ---- rs274's canonical moves

struct CanonMove {
  enum { TRAVERSE, FEED, ARC } kind;
  V3 end, centre;
  int rotation = 0;
  V3 normal;              // of the plane of an arc
  std::string text;
};

struct Canon {
  std::vector<CanonMove> moves;
  bool programEnd = false;
};

Canon canonOf(const std::string &text) {
  Canon c;
  V3 normal{0, 0, 1};
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t dots = line.find("N..... ");
    if (dots == std::string::npos) continue;
    const std::string call = line.substr(dots + 7);
    const size_t open = call.find('('), close = call.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string name = call.substr(0, open), args = call.substr(open + 1, close - open - 1);
    if (name == "PROGRAM_END") c.programEnd = true;
    if (name == "SELECT_PLANE") {
      normal = args == "CANON_PLANE_XZ" ? V3{0, 1, 0} : args == "CANON_PLANE_YZ" ? V3{1, 0, 0} : V3{0, 0, 1};
    } else if (name == "STRAIGHT_TRAVERSE" || name == "STRAIGHT_FEED") {
      const std::vector<double> v = numbersOf(args);
      if (v.size() < 3) continue;
      c.moves.push_back({name == "STRAIGHT_FEED" ? CanonMove::FEED : CanonMove::TRAVERSE, {v[0], v[1], v[2]}, {}, 0,
                         normal, call});
    } else if (name == "ARC_FEED") {
      // first end, second end, first centre, second centre, rotation, end along the axis: XY
      // plane X, Y (axis Z); XZ plane Z, X (axis Y); YZ plane Y, Z (axis X).
      const std::vector<double> v = numbersOf(args);
      if (v.size() < 6) continue;
      CanonMove m{CanonMove::ARC, {}, {}, int(v[4]), normal, call};
      if (normal.y != 0) {
        m.end = {v[1], v[5], v[0]};
        m.centre = {v[3], v[5], v[2]};
      } else if (normal.x != 0) {
        m.end = {v[5], v[0], v[1]};
        m.centre = {v[5], v[2], v[3]};
      } else {
        m.end = {v[0], v[1], v[5]};
        m.centre = {v[2], v[3], v[5]};
      }
      c.moves.push_back(m);
    }
  }
  return c;
}

// Every CL move found among the canonical moves in its order. A feed move or an arc must be the
// very next canonical move after the one before it (nothing left out, nothing added between cuts);
// rapids and holes may have others before them (tool changes, the moves of a canned cycle).
void expectSameMoves(const std::vector<ClMove> &cl, const Canon &canon, const std::string &what) {
  SCOPED_TRACE(what);
  size_t k = 0;
  bool have = false, lastWasCut = false;
  V3 last;
  int checked = 0;
  for (const ClMove &m : cl) {
    SCOPED_TRACE("CL line " + std::to_string(m.line));
    if (m.kind != CL_HOLE && have && maxDelta(m.end, last) <= kPointTolerance && m.kind != CL_ARC) continue;
    if (m.kind == CL_HOLE) {
      const V3 bottom{m.end.x, m.end.y, m.end.z - m.depth}, top{m.end.x, m.end.y, m.end.z + m.clear};
      size_t j = k;
      while (j < canon.moves.size() &&
             !(canon.moves[j].kind == CanonMove::FEED && maxDelta(canon.moves[j].end, bottom) <= kPointTolerance))
        ++j;
      ASSERT_LT(j, canon.moves.size()) << "no feed to the bottom of the hole at " << m.end.x << ", " << m.end.y;
      ASSERT_GT(j, 0u);
      EXPECT_EQ(canon.moves[j - 1].kind, CanonMove::TRAVERSE) << canon.moves[j - 1].text;
      EXPECT_LE(maxDelta(canon.moves[j - 1].end, top), kPointTolerance) << canon.moves[j - 1].text;
      k = j + 1;
      lastWasCut = false;
      have = false;  // the cycle retracts; the next CL point says where to
      ++checked;
      continue;
    }
    size_t j = k;
    while (j < canon.moves.size() && maxDelta(canon.moves[j].end, m.end) > kPointTolerance) ++j;
    ASSERT_LT(j, canon.moves.size()) << "move to " << m.end.x << ", " << m.end.y << ", " << m.end.z
                                      << " missing after canonical move " << k;
    const CanonMove &c = canon.moves[j];
    if (m.kind != CL_RAPID && lastWasCut) {
      EXPECT_EQ(j, k) << "moves between the cuts: " << canon.moves[k].text;
    }
    switch (m.kind) {
      case CL_RAPID: EXPECT_EQ(c.kind, CanonMove::TRAVERSE) << c.text; break;
      case CL_FEED: EXPECT_EQ(c.kind, CanonMove::FEED) << c.text; break;
      case CL_ARC: {
        ASSERT_EQ(c.kind, CanonMove::ARC) << c.text;
        // The centre in the plane (its coordinate along the axis is the end's).
        V3 centre = m.centre;
        if (c.normal.x != 0) centre.x = c.centre.x;
        if (c.normal.y != 0) centre.y = c.centre.y;
        if (c.normal.z != 0) centre.z = c.centre.z;
        EXPECT_LE(maxDelta(c.centre, centre), kCentreTolerance) << c.text;
        const double turn = m.axis.x * c.normal.x + m.axis.y * c.normal.y + m.axis.z * c.normal.z;
        EXPECT_NEAR(std::fabs(turn), 1.0, 1e-6) << "arc not in the plane " << c.text;
        EXPECT_EQ(c.rotation, turn > 0 ? 1 : -1) << c.text;
        break;
      }
      default: break;
    }
    k = j + 1;
    last = m.end;
    have = true;
    lastWasCut = m.kind != CL_RAPID;
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

// Posts the CL file with the definition and judges the program with rs274 and the tool table.
// A number written as minus zero ("-0", "-0.", "-0.000"); "-0.6" is a real value.
bool holdsNegativeZero(const std::string &text) {
  for (size_t at = text.find("-0"); at != std::string::npos; at = text.find("-0", at + 1)) {
    size_t end = at + 2;
    if (end < text.size() && text[end] == '.') ++end;
    while (end < text.size() && text[end] == '0') ++end;
    if (end == text.size() || !std::isdigit(static_cast<unsigned char>(text[end]))) return true;
  }
  return false;
}

void postAndJudge(const TempDir &dir, const std::string &cls, const char *definition, const std::string &tools,
                  int *arcs) {
  SCOPED_TRACE(definition);
  const std::string base = dir.at(fs::path(cls).stem().string() + "_" + fs::path(definition).stem().string());
  const ProgramRun post = run(dir.path, {ZQPOSTC_PATH, kPosts + "/" + definition, cls, base, "ABCD", base + ".lis"});
  ASSERT_EQ(post.exitCode, 0) << post.out;
  EXPECT_NE(post.out.find("\n0 variables are failed to translate.\n"), std::string::npos) << post.out;
  const std::string list = slurp(base + ".lis");
  EXPECT_EQ(list.find("# of error is"), std::string::npos) << list;
  EXPECT_EQ(list.find("*** Warning"), std::string::npos) << list;
  ASSERT_TRUE(fs::exists(base + ".ngc"));
  const std::string nc = slurp(base + ".ngc");
  EXPECT_FALSE(holdsNegativeZero(nc)) << nc;

  std::ofstream(dir.at("tools.tbl")) << tools;
  // A missing judge fails the test: scripts/setup.sh installs it.
  ASSERT_EQ(access(kRs274, X_OK), 0) << kRs274 << " is missing: run scripts/setup.sh";
  const std::vector<std::string> judgeArgs = {kRs274, "-t", dir.at("tools.tbl"), "-g", base + ".ngc", base + ".canon"};
  ProgramRun judge = run(dir.path, judgeArgs);
  // The judge is an outside program: a death by a signal (seen once on a loaded machine) is not a
  // verdict on the program, so it gets one more run; a rejection is never retried.
  if (judge.signal != 0) {
    std::fprintf(stderr, "rs274 ended by signal %d; running it again\n", judge.signal);
    judge = run(dir.path, judgeArgs);
  }
  const std::string canonText = slurp(base + ".canon");
  ASSERT_EQ(judge.exitCode, 0) << "signal " << judge.signal << "\n" << judge.out << "\n" << nc;
  const Canon canon = canonOf(canonText);
  EXPECT_TRUE(canon.programEnd) << canonText;
  const std::vector<ClMove> cl = clMoves(cls);
  expectSameMoves(cl, canon, nc);
  if (arcs) *arcs += int(std::count_if(cl.begin(), cl.end(), [](const ClMove &m) { return m.kind == CL_ARC; }));
}

// ---- Turning jobs

// A stepped shaft: radius 20 at the chuck, a 2 mm chamfer down to 18, a fillet of radius 3 into the
// shoulder down to radius 14, a shoulder down to radius 9, a chamfered free end at x = 56; a bar
// of radius 22 reaching x = 60. The bore of a bushing: a chamfered mouth, a fillet of radius 2
// into a step. (The turning plane's x runs along the spindle, its y is the radius.)
struct TurnShape {
  const char *name;
  int approach;
  int orientation;
  std::vector<P> part, stock;
};

TurnShape shaft(int approach) {
  const double c = 3.0 - 3.0 * std::sqrt(0.5);
  return {approach == TURN_APPROACH_FACE ? "face" : "outer diameter",
          approach,
          TURN_ORIENT_OD_FORWARD,
          {{0, 20}, {22, 20}, {24, 18}, {24, 17}, {24 + c, 14 + c, 0, TRACE_POINT_ARC}, {27, 14}, {42, 14}, {42, 9},
           {54, 9}, {56, 7}, {56, 0}},
          {{0, 0}, {60, 0}, {60, 22}, {0, 22}, {0, 0}}};
}

TurnShape bore() {
  const double c = 2.0 - 2.0 * std::sqrt(0.5);
  return {"bore",
          TURN_APPROACH_INNER,
          TURN_ORIENT_ID_FORWARD,
          {{0, 22}, {40, 22}, {40, 13}, {39, 12}, {25, 12}, {23 + c, 12 - c, 0, TRACE_POINT_ARC}, {23, 10}, {23, 8},
           {0, 8}},
          {{0, 5}, {42, 5}, {42, 22}, {0, 22}, {0, 5}}};
}

// Computes the roughing and writes its CL file (lathe X the radius, Z along the spindle).
// tools 2: the same roughing a second time with tool 2, so the CL file changes tools between them.
void writeTurnJob(const TurnShape &s, int offset, const std::string &path, int tools = 1) {
  bsInitTolerances(1);
  TurnTool *tool = nullptr;
  ASSERT_EQ(ttoolCreate("CNMG", 0.4, 12.7, 4.76, 0, 0, 0, 0, 0, 0, 80, 5, 5, s.orientation, 0, TURN_INSERT_DIAMOND,
                        &tool),
            ST_OK);
  tool->toolNumber = 1;
  TurnCutParams cut{};
  cut.tolerance = 0.01;
  cut.topOfCutMode = cut.totalDepthMode = cut.depthPerCutMode = 1;
  cut.depthPerCut = 2.0;
  cut.approachType = s.approach;
  cut.cutPattern = offset;
  cut.linearPatternOption = offset ? 0 : 1;  // linear passes, then one along the part
  cut.stockAllowance = cut.stockAllowance2 = 0.2;
  TurnEngRetParams engRet{};
  EntryExitMoves *moves = s.approach == TURN_APPROACH_OUTER   ? &engRet.outerMoves
                          : s.approach == TURN_APPROACH_INNER ? &engRet.innerMoves
                                                              : &engRet.faceMoves;
  moves->engage = {0, 0, 1.0, 0};
  moves->retract = {2, 0, 1.0, s.approach == TURN_APPROACH_INNER ? 315.0 : 45.0};
  ClearancePlane od{}, id{}, face{};
  for (ClearancePlane *c : {&od, &id, &face}) {
    c->mode = 2;
    c->stockDistance = 2;
  }
  MopFeeds feeds{};
  feeds.spindleSpeed = 1200;
  feeds.cutFeed = 0.25;
  feeds.plungeFeed = 0.1;
  feeds.feedPerRevolution = 1;
  feeds.rapidTransfer = 1;
  feeds.approachFeed = feeds.engageFeed = feeds.retractFeed = feeds.departFeed = 0.2;
  OwnedList part({s.part}), stock({s.stock});

  MopList *ops = nullptr;
  ASSERT_EQ(mopListCreate(&ops), ST_OK);
  Mop op[2]{};
  ToolRef *ref[2] = {nullptr, nullptr};
  for (int t = 0; t < tools; ++t) {
    tool->toolNumber = t + 1;
    TurnTool *copy = nullptr;
    ASSERT_EQ(ttoolCopy(tool, &copy), ST_OK);
    ASSERT_EQ(ToolCreate(TOOL_KIND_TURN, copy, 0, nullptr, nullptr, nullptr, &ref[t]), ST_OK);
    std::snprintf(op[t].name, sizeof op[t].name, "%s rough %d", s.name, t + 1);
    op[t].type = TPATH_DRIVER_ROUGHING;
    op[t].tool = ref[t];
    op[t].feeds = &feeds;
    ASSERT_EQ(clsCreateForOperation(1, op[t].name, "CNMG 80", ref[t], nullptr, nullptr, &op[t].cls), ST_OK);
    ASSERT_EQ(
        TPathTurnRoughing(nullptr, tool, &cut, &engRet, &feeds, &od, &id, &face, part.list, stock.list, op[t].cls),
        ST_OK);
    const PlaneFrame frame{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    clsTransformByFrame(1, &frame, op[t].cls);
    Mop *at = &op[t];
    ASSERT_EQ(ringAppend(ops, &at), ST_OK);
  }
  MachineDef machine{};
  machine.toolChangePoint = {100, 0, 150};
  const BBox stockBox{0, 0, 0, 22, 0, 60};
  EXPECT_EQ(mopSaveClsFile(path.c_str(), &stockBox, 1, 0, 0, &machine, 0, ops), ST_OK);
  ringFree(&ops);
  for (int t = 0; t < tools; ++t) {
    clsFree(&op[t].cls);
    ToolFree(&ref[t]);
  }
  ttoolFree(&tool);
}

// ---- The milling job: four drilled holes and a pocket around a round island

void writeMillJob(const std::string &path) {
  bsInitTolerances(1);
  MopFeeds feeds{};
  feeds.spindleSpeed = 1500;
  feeds.maxSpindleSpeed = 8000;
  feeds.plungeFeed = 100, feeds.approachFeed = 500, feeds.engageFeed = 200, feeds.cutFeed = 150;
  feeds.retractFeed = 1000, feeds.departFeed = 900, feeds.transferFeed = 3000;
  feeds.rapidTransfer = 1;

  DrillTool *d = nullptr;
  ASSERT_EQ(DToolCreate("Drill 6", 0, 6, 20, 60, 118, 0, 0, 0, 0, 0, &d), ST_OK);
  d->toolNumber = 4;
  d->coolant = 1;
  ToolRef *drill = nullptr;
  ASSERT_EQ(ToolCreate(TOOL_KIND_DRILL, d, 0, nullptr, nullptr, nullptr, &drill), ST_OK);
  Mop drilling{};
  std::snprintf(drilling.name, sizeof drilling.name, "Drill");
  drilling.type = MOP_DRILLING;
  drilling.tool = drill;
  drilling.feeds = &feeds;
  ASSERT_EQ(clsCreateForOperation(1, "Drill", "Drill 6", drill, nullptr, nullptr, &drilling.cls), ST_OK);
  TraceList holes = nullptr;
  for (const Point3 &c : {Point3{10, 10, 0}, Point3{90, 10, 0}, Point3{90, 50, 0}, Point3{10, 50, 0}}) {
    Trace *t = nullptr;
    const Point3 x{1, 0, 0}, n{0, 0, 1};
    ASSERT_EQ(traceCreateCircle(&c, 3, &x, &n, &t), ST_OK);
    TraceListNode *node = nullptr;
    ASSERT_EQ(traceListCreateNode(t, &node), ST_OK);
    bslistAppend(node, &holes);
  }
  GeomSet *part = nullptr;
  ASSERT_EQ(geomCreate(1, 0, &part), ST_OK);
  part->box = BBox{0, 0, -20, 100, 60, 0};
  HoleCycleParams cycle{};
  cycle.cycleKind = MOP_DRILLING;
  cycle.depth = 12;
  cycle.drillType = 1;
  cycle.sortOn = 1;
  HoleEngRetParams holeMoves{};
  holeMoves.approachDistance = 2;
  ClearancePlane clearance{};
  clearance.mode = 1;
  clearance.partDistance = 10;
  ASSERT_EQ(DPathDrill(part, nullptr, d, &feeds, &holes, &cycle, &holeMoves, &clearance, drilling.cls), ST_OK);
  traceFreeList(&holes);
  geomFree(&part);

  // The pocket: the tool-centre loop of a 10 mm end mill 3 deep in a 100 x 60 pocket with a round
  // island of radius 8, whose offset is an arc.
  MillTool *mill = nullptr;
  ASSERT_EQ(MTOOLCreate("End mill 10", 0, 10, 0, 25, 75, 0, 0, 0, 0, MTOOL_FLAT, 10, 0, nullptr, &mill), ST_OK);
  mill->toolNumber = 2;
  ToolRef *millRef = nullptr;
  ASSERT_EQ(ToolCreate(TOOL_KIND_MILL, mill, 0, nullptr, nullptr, nullptr, &millRef), ST_OK);
  Mop pocket{};
  std::snprintf(pocket.name, sizeof pocket.name, "Pocket");
  pocket.type = MOP_POCKETING_2D;
  pocket.tool = millRef;
  pocket.feeds = &feeds;
  ASSERT_EQ(clsCreateForOperation(1, "Pocket", "End mill 10", millRef, nullptr, nullptr, &pocket.cls), ST_OK);
  testsupport::Shape s = testsupport::pocketWithIslands();
  TraceNest *region = testsupport::regionOf(s);
  TraceList loops = nullptr;
  ASSERT_EQ(TraceOffsetPocketPasses(0, -3.0, 0.01, 0.0, 1e-3, 0.0, nullptr, mill, region, region->children, nullptr,
                                    &loops),
            ST_OK);
  const Point3 above{5, 5, 5};  // the pass starts from the clearance height
  ASSERT_EQ(clsAddMove(FEED_TRANSFER, &above, pocket.cls), ST_OK);
  ASSERT_EQ(pathoutputWriteTraceList(5.0, loops, pocket.cls), ST_OK);
  traceFreeList(&loops);
  BsList tree = region;
  traceFreeTree(&tree);

  MopList *ops = nullptr;
  ASSERT_EQ(mopListCreate(&ops), ST_OK);
  Mop *first = &drilling, *second = &pocket;
  ASSERT_EQ(ringAppend(ops, &first), ST_OK);
  ASSERT_EQ(ringAppend(ops, &second), ST_OK);
  MachineDef machine{};
  machine.toolChangePoint = {0, 0, 200};
  const BBox stockBox{0, 0, -20, 100, 60, 0};
  EXPECT_EQ(mopSaveClsFile(path.c_str(), &stockBox, 1, 0, 0, &machine, 0, ops), ST_OK);
  ringFree(&ops);
  clsFree(&drilling.cls);
  clsFree(&pocket.cls);
  ToolFree(&drill);
  ToolFree(&millRef);
}

std::string toolTable(bool lathe) {
  std::string t;
  for (int n = 1; n <= 9; ++n)
    t += lathe ? "T" + std::to_string(n) + " P" + std::to_string(n) + " X0 Z0 D0.8 ;\n"
               : "T" + std::to_string(n) + " P" + std::to_string(n) + " Z" + std::to_string(10 * n) + " D10 ;\n";
  return t;
}

}  // namespace

// Each shipped definition starts with the format's first line and reads without a warning.
TEST(LinuxCncPosts, EveryShippedDefinitionOpensCleanly) {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(kPosts)) {
    const std::string path = entry.path().string();
    SCOPED_TRACE(path);
    names.push_back(entry.path().filename().string());
    std::ifstream in(path);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, kPpgHeaderLine);
    PostDefinition *post = nullptr;
    ASSERT_EQ(ppgCreatePost(&post), ST_OK);
    ppgSetDefaults(post);
    EXPECT_EQ(ppgReadFile(path.c_str(), 1, post), 1);
    EXPECT_EQ(post->GENERAL.Extension, "ngc");
    ppgFreePost(&post);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{kLatheDiameter, kLatheRadius, kMill}));
}

// Turn roughing of the outer diameter, the face and the bore, in straight passes and in passes
// along the profile, through the radius and the diameter lathe definitions.
TEST(LinuxCncPosts, TurnRoughingJobsRunInLinuxCnc) {
  TempDir dir;
  int arcs = 0;
  for (const TurnShape &s : {shaft(TURN_APPROACH_OUTER), shaft(TURN_APPROACH_FACE), bore()}) {
    for (int offset : {0, 1}) {
      SCOPED_TRACE(std::string(s.name) + (offset ? ", offset" : ", linear"));
      std::string name = std::string(s.name) + (offset ? "_offset" : "_linear");
      std::replace(name.begin(), name.end(), ' ', '_');
      const std::string cls = dir.at(name + ".cls");
      writeTurnJob(s, offset, cls);
      for (const char *definition : {kLatheRadius, kLatheDiameter})
        postAndJudge(dir, cls, definition, toolTable(true), &arcs);
    }
  }
  EXPECT_GT(arcs, 0);  // the fillets came out as arcs
}

// After a tool change that moves the machine to the tool-change point, the first move of the next
// operation names every axis, so the new tool does not travel from the tool-change X.
TEST(LinuxCncPosts, FirstMoveAfterToolChangeNamesEveryAxis) {
  TempDir dir;
  const std::string cls = dir.at("two_tools.cls");
  writeTurnJob(shaft(TURN_APPROACH_OUTER), 0, cls, 2);
  for (const char *definition : {kLatheRadius, kLatheDiameter}) {
    postAndJudge(dir, cls, definition, toolTable(true), nullptr);
    const std::string nc = slurp(dir.at("two_tools_" + fs::path(definition).stem().string() + ".ngc"));
    const size_t change = nc.find("T2 M6\n");
    ASSERT_NE(change, std::string::npos) << nc;
    // The first block after the tool change that names an axis names both.
    std::istringstream rest(nc.substr(change));
    std::string line;
    bool found = false;
    while (!found && std::getline(rest, line)) {
      if (line.find_first_of("XZ") == std::string::npos) continue;
      found = true;
      EXPECT_NE(line.find('X'), std::string::npos) << line << "\n" << nc;
      EXPECT_NE(line.find('Z'), std::string::npos) << line << "\n" << nc;
    }
    EXPECT_TRUE(found) << nc;
  }
}

TEST(LinuxCncPosts, DrillingAndPocketRunInLinuxCnc) {
  TempDir dir;
  const std::string cls = dir.at("mill.cls");
  writeMillJob(cls);
  int arcs = 0;
  postAndJudge(dir, cls, kMill, toolTable(false), &arcs);
  EXPECT_GT(arcs, 0);
  const std::string nc = slurp(dir.at("mill_LinuxCNC_Mill_3Axis.ngc"));
  EXPECT_NE(nc.find("G81"), std::string::npos) << nc;
  EXPECT_NE(nc.find("T4 M6\nG43 H4\n"), std::string::npos) << nc;  // the length offset of the tool loaded
  EXPECT_NE(nc.find("T2 M6\nG43 H2\n"), std::string::npos) << nc;
}

// A 3-axis finishing job: parallel passes of a 6 mm ball over a dome, zigzag at 30 degrees,
// written as a CL file, posted for the mill and run by the interpreter move for move.
TEST(LinuxCncPosts, ParallelFinishingRunsInLinuxCnc) {
  bsInitTolerances(1);
  const auto dome = testsupport::heightField(-9, -9, 9, 9, 24, 24, [](double x, double y) {
    return std::sqrt(std::max(0.0, 36.0 - x * x - y * y));
  });
  testsupport::MillJob job(dome, 6.0, 3.0, 0.02, 1.5);
  job.method(0, 0, 30.0);
  MillTool *copy = nullptr;
  ASSERT_EQ(MTOOLCreateOffset(job.tool.get(), 0.0, &copy), ST_OK);
  copy->toolNumber = 3;
  ToolRef *ref = nullptr;
  ASSERT_EQ(ToolCreate(TOOL_KIND_MILL, copy, 0, nullptr, nullptr, nullptr, &ref), ST_OK);
  MopFeeds feeds{};
  feeds.spindleSpeed = 6000;
  feeds.maxSpindleSpeed = 8000;
  feeds.plungeFeed = 300, feeds.approachFeed = 800, feeds.engageFeed = 400, feeds.cutFeed = 1200;
  feeds.retractFeed = 2000, feeds.departFeed = 2000, feeds.transferFeed = 3000;
  feeds.rapidTransfer = 1;
  Mop finish{};
  std::snprintf(finish.name, sizeof finish.name, "Parallel Finish");
  finish.type = 10;
  finish.tool = ref;
  finish.feeds = &feeds;
  ASSERT_EQ(clsCreateForOperation(1, "Parallel Finish", "Ball 6", ref, nullptr, nullptr, &finish.cls), ST_OK);
  ASSERT_EQ(pathParallelFinishing(nullptr, job.proj, &job.cut, &job.engRet, &job.clearance, nullptr, finish.cls),
            ST_OK);
  MopList *ops = nullptr;
  ASSERT_EQ(mopListCreate(&ops), ST_OK);
  Mop *at = &finish;
  ASSERT_EQ(ringAppend(ops, &at), ST_OK);
  MachineDef machine{};
  machine.toolChangePoint = {0, 0, 200};
  const BBox stockBox{-9, -9, 0, 9, 9, 6};
  TempDir dir;
  const std::string cls = dir.at("finish.cls");
  EXPECT_EQ(mopSaveClsFile(cls.c_str(), &stockBox, 1, 0, 0, &machine, 0, ops), ST_OK);
  ringFree(&ops);
  clsFree(&finish.cls);
  ToolFree(&ref);
  postAndJudge(dir, cls, kMill, toolTable(false), nullptr);
  const std::string nc = slurp(dir.at("finish_LinuxCNC_Mill_3Axis.ngc"));
  EXPECT_NE(nc.find("T3 M6\nG43 H3\n"), std::string::npos) << nc;
  EXPECT_NE(nc.find("G1 "), std::string::npos) << nc;
}

// Thread milling: an internal M20 thread of pitch 1.5 (four leads over 6) in two radial steps
// with radial entries and exits, milled with a 10 mm end mill, posted for the mill and run by
// the interpreter move for move.
TEST(LinuxCncPosts, ThreadMillingRunsInLinuxCnc) {
  MillTool *mill = nullptr;
  ASSERT_EQ(MTOOLCreate("End mill 10", 0, 10, 0, 25, 75, 0, 0, 0, 0, MTOOL_FLAT, 10, 0, nullptr, &mill), ST_OK);
  mill->toolNumber = 5;
  ToolRef *ref = nullptr;
  ASSERT_EQ(ToolCreate(TOOL_KIND_MILL, mill, 0, nullptr, nullptr, nullptr, &ref), ST_OK);
  MopFeeds feeds{};
  feeds.spindleSpeed = 4000;
  feeds.maxSpindleSpeed = 8000;
  feeds.plungeFeed = 200, feeds.approachFeed = 600, feeds.engageFeed = 300, feeds.cutFeed = 500;
  feeds.retractFeed = 1000, feeds.departFeed = 1000, feeds.transferFeed = 3000;
  feeds.rapidTransfer = 1;
  Mop thread{};
  std::snprintf(thread.name, sizeof thread.name, "Thread");
  thread.type = MOP_THREAD_MILLING;
  thread.tool = ref;
  thread.feeds = &feeds;
  ASSERT_EQ(clsCreateForOperation(1, "Thread", "End mill 10", ref, nullptr, nullptr, &thread.cls), ST_OK);
  MillCutParams cut{};
  MillEngRetParams engRet{};
  testsupport::setField(&cut, 8, 0.01);
  testsupport::setField(&cut, 16, 0.01);
  testsupport::setField(&cut, 56, int32_t(1));    // multiple steps
  testsupport::setField(&cut, 64, int32_t(0));    // by the number of cuts
  testsupport::setField(&cut, 96, int32_t(2));
  testsupport::setField(&cut, 744, 20.0);         // diameter
  testsupport::setField(&cut, 768, int32_t(4));   // leads
  testsupport::setField(&cut, 784, 0.8);          // total cut width
  testsupport::setField(&cut, 792, 6.0);          // length
  testsupport::setField(&engRet, 4, int32_t(5));  // radial engage and retract
  testsupport::setField(&engRet, 72, int32_t(5));
  testsupport::setField(&engRet, 8, 1.0);         // edge clearance
  ClearancePlane clearance{};
  clearance.mode = 3;
  clearance.absolute = 10;
  TraceList holes = nullptr;
  Trace *circle = nullptr;
  const Point3 centre{30, 30, 0}, x{1, 0, 0}, n{0, 0, 1};
  ASSERT_EQ(traceCreateCircle(&centre, 10, &x, &n, &circle), ST_OK);
  ASSERT_EQ(traceListAppendTrace(circle, &holes), ST_OK);
  ASSERT_EQ(Path2ThreadMilling(nullptr, nullptr, nullptr, mill, &cut, &engRet, &clearance, holes, thread.cls), ST_OK);
  traceFreeList(&holes);
  MopList *ops = nullptr;
  ASSERT_EQ(mopListCreate(&ops), ST_OK);
  Mop *at = &thread;
  ASSERT_EQ(ringAppend(ops, &at), ST_OK);
  MachineDef machine{};
  machine.toolChangePoint = {0, 0, 200};
  const BBox stockBox{0, 0, -10, 60, 60, 0};
  TempDir dir;
  const std::string cls = dir.at("thread.cls");
  EXPECT_EQ(mopSaveClsFile(cls.c_str(), &stockBox, 1, 0, 0, &machine, 0, ops), ST_OK);
  ringFree(&ops);
  clsFree(&thread.cls);
  ToolFree(&ref);
  postAndJudge(dir, cls, kMill, toolTable(false), nullptr);
  const std::string nc = slurp(dir.at("thread_LinuxCNC_Mill_3Axis.ngc"));
  EXPECT_NE(nc.find("T5 M6\nG43 H5\n"), std::string::npos) << nc;
  EXPECT_NE(nc.find("G1 "), std::string::npos) << nc;
}

// The finishing drivers that cut only part of the surface (plateaus, steep walls, creases and
// valleys), each on a block with a pocket, written as a CL file, posted for the mill and run by
// the interpreter move for move.
TEST(LinuxCncPosts, AreaAndCreaseFinishingRunInLinuxCnc) {
  bsInitTolerances(1);
  std::vector<testsupport::Triangle3> part;
  testsupport::addRectangle(part, 0, 0, 20, 16, 0.0);
  testsupport::addRectangle(part, -5, -5, 25, 0, 5.0);
  testsupport::addRectangle(part, -5, 16, 25, 21, 5.0);
  testsupport::addRectangle(part, -5, 0, 0, 16, 5.0);
  testsupport::addRectangle(part, 20, 0, 25, 16, 5.0);
  const Point3 c[4] = {{0, 0, 0}, {20, 0, 0}, {20, 16, 0}, {0, 16, 0}};
  for (int i = 0; i < 4; ++i) {
    const Point3 a = c[i], b = c[(i + 1) % 4];
    part.push_back({Point3{a.x, a.y, 0}, Point3{b.x, b.y, 5}, Point3{b.x, b.y, 0}});
    part.push_back({Point3{a.x, a.y, 0}, Point3{a.x, a.y, 5}, Point3{b.x, b.y, 5}});
  }
  struct Case {
    int type;
    const char *name;
  } cases[] = {{2, "Pencil"}, {22, "Valley"}, {20, "Plateau"}, {21, "Steep"}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    testsupport::MillJob job(part, 4.0, 2.0, 0.02, 1.5);
    SBuff *buffer = static_cast<SBuff *>(std::calloc(1, sizeof(SBuff)));
    MillTool *copy = nullptr;
    ASSERT_EQ(MTOOLCreateOffset(job.tool.get(), 0.0, &copy), ST_OK);
    copy->toolNumber = 5;
    ToolRef *ref = nullptr;
    ASSERT_EQ(ToolCreate(TOOL_KIND_MILL, copy, 0, nullptr, nullptr, nullptr, &ref), ST_OK);
    MopFeeds feeds{};
    feeds.spindleSpeed = 6000;
    feeds.maxSpindleSpeed = 8000;
    feeds.plungeFeed = 300, feeds.approachFeed = 800, feeds.engageFeed = 400, feeds.cutFeed = 1200;
    feeds.retractFeed = 2000, feeds.departFeed = 2000, feeds.transferFeed = 3000;
    feeds.rapidTransfer = 1;
    Mop finish{};
    std::snprintf(finish.name, sizeof finish.name, "%s", k.name);
    finish.type = k.type;
    finish.tool = ref;
    finish.feeds = &feeds;
    ASSERT_EQ(clsCreateForOperation(1, k.name, "Ball 4", ref, nullptr, nullptr, &finish.cls), ST_OK);
    int status = ST_OK;
    if (k.type == 2) {
      status = pathPencilTracing(nullptr, 0.6, buffer, job.proj, nullptr, &job.cut, &job.engRet, &job.clearance,
                                 finish.cls);
    } else if (k.type == 22) {
      // The creases of a ball of 4, crossed by one of 2.
      auto small = testsupport::standardMillTool(2.0, 1.0);
      status = pathValleyRemachining(nullptr, 0.6, buffer, small.get(), nullptr, &job.cut, &job.engRet,
                                     &job.clearance, &job.proj, finish.cls);
    } else if (k.type == 20) {
      status = pathPlateauMachining(nullptr, 0.6, buffer, nullptr, &job.cut, &job.engRet, &job.clearance, nullptr,
                                    &job.proj, finish.cls);
    } else {
      status = pathParallelSteep(nullptr, 0.6, buffer, nullptr, &job.cut, &job.engRet, &job.clearance, nullptr,
                                 &job.proj, finish.cls);
    }
    SBuffFree(&buffer);
    EXPECT_EQ(status, ST_OK);
    MopList *ops = nullptr;
    ASSERT_EQ(mopListCreate(&ops), ST_OK);
    Mop *at = &finish;
    ASSERT_EQ(ringAppend(ops, &at), ST_OK);
    MachineDef machine{};
    machine.toolChangePoint = {0, 0, 200};
    const BBox stockBox{-5, -5, 0, 25, 21, 5};
    TempDir dir;
    const std::string cls = dir.at("area.cls");
    EXPECT_EQ(mopSaveClsFile(cls.c_str(), &stockBox, 1, 0, 0, &machine, 0, ops), ST_OK);
    ringFree(&ops);
    clsFree(&finish.cls);
    ToolFree(&ref);
    postAndJudge(dir, cls, kMill, toolTable(false), nullptr);
    const std::string nc = slurp(dir.at("area_LinuxCNC_Mill_3Axis.ngc"));
    EXPECT_NE(nc.find("G1 "), std::string::npos);
  }
}

// The pattern finishing drivers and the reverse post over a dome, each posted for the mill and
// run by the interpreter move for move.
TEST(LinuxCncPosts, PatternFinishingAndReversePostRunInLinuxCnc) {
  bsInitTolerances(1);
  const auto dome = testsupport::heightField(-9, -9, 9, 9, 24, 24, [](double x, double y) {
    return std::sqrt(std::max(0.0, 36.0 - x * x - y * y));
  });
  TempDir dir;
  std::ofstream(dir.at("square.nc")) << "G0 X-5 Y-5 Z20\nG1 Z-2 F300\nX5\nY5\nX-5\nY-5\nG0 Z20\n";
  using Driver = int (*)(testsupport::MillJob &, TraceList, const TempDir &, ClsList *);
  struct Case {
    const char *name;
    int type;
    Driver run;
  } cases[] = {
      {"radial", 31,
       [](testsupport::MillJob &j, TraceList r, const TempDir &, ClsList *l) {
         return pathRadialMachining(nullptr, j.proj, &j.cut, &j.engRet, &j.clearance, r, l);
       }},
      {"spiral", 32,
       [](testsupport::MillJob &j, TraceList r, const TempDir &, ClsList *l) {
         return pathSpiralMachining(nullptr, j.proj, &j.cut, &j.engRet, &j.clearance, r, l);
       }},
      {"curve", 33,
       [](testsupport::MillJob &j, TraceList r, const TempDir &, ClsList *l) {
         return pathCurveMachining(nullptr, j.proj, &j.cut, &j.engRet, &j.clearance, r, l);
       }},
      {"reverse", 80,
       [](testsupport::MillJob &j, TraceList, const TempDir &d, ClsList *l) {
         ClsList *read = nullptr;
         int status = pathReadToolpathFile(d.at("square.nc").c_str(), 1, "Reverse", "Ball 6", nullptr, nullptr,
                                           nullptr, &read);
         if (status == ST_OK) status = pathReversePost(read, j.proj, &j.cut, &j.engRet, &j.clearance, nullptr, l);
         clsFree(&read);
         return status;
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::MillJob job(dome, 6.0, 3.0, 0.02, 1.5);
    OwnedList regions({{{-7, -7, 0}, {7, -7, 0}, {7, 7, 0}, {-7, 7, 0}, {-7, -7, 0}}});
    MillTool *copy = nullptr;
    ASSERT_EQ(MTOOLCreateOffset(job.tool.get(), 0.0, &copy), ST_OK);
    copy->toolNumber = 3;
    ToolRef *ref = nullptr;
    ASSERT_EQ(ToolCreate(TOOL_KIND_MILL, copy, 0, nullptr, nullptr, nullptr, &ref), ST_OK);
    MopFeeds feeds{};
    feeds.spindleSpeed = 6000;
    feeds.maxSpindleSpeed = 8000;
    feeds.plungeFeed = 300, feeds.approachFeed = 800, feeds.engageFeed = 400, feeds.cutFeed = 1200;
    feeds.retractFeed = 2000, feeds.departFeed = 2000, feeds.transferFeed = 3000;
    feeds.rapidTransfer = 1;
    Mop op{};
    std::snprintf(op.name, sizeof op.name, "%s", c.name);
    op.type = c.type;
    op.tool = ref;
    op.feeds = &feeds;
    ASSERT_EQ(clsCreateForOperation(1, c.name, "Ball 6", ref, nullptr, nullptr, &op.cls), ST_OK);
    ASSERT_EQ(c.run(job, regions.list, dir, op.cls), ST_OK);
    MopList *ops = nullptr;
    ASSERT_EQ(mopListCreate(&ops), ST_OK);
    Mop *at = &op;
    ASSERT_EQ(ringAppend(ops, &at), ST_OK);
    MachineDef machine{};
    machine.toolChangePoint = {0, 0, 200};
    const BBox stockBox{-9, -9, 0, 9, 9, 6};
    const std::string cls = dir.at(std::string(c.name) + ".cls");
    EXPECT_EQ(mopSaveClsFile(cls.c_str(), &stockBox, 1, 0, 0, &machine, 0, ops), ST_OK);
    ringFree(&ops);
    clsFree(&op.cls);
    ToolFree(&ref);
    postAndJudge(dir, cls, kMill, toolTable(false), nullptr);
  }
}
