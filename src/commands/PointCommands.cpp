/*
 * Creates point objects, or small circles in their place, singly, midway between two points, in a
 * grid or along a curve. Events fill in points and values step by step, and the last step calls
 * the create method, which commits. The grid and curve commands keep their last entries in static
 * members, show them in the prompts and reuse them when nothing new is typed. They collect new
 * objects in a local list first, so that a failure which ends the run adds none of them.
 */
#include "commands/PointCommands.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/array.h"
#include "core/ring.h"
#include "core/status.h"
#include "model/CSelectionMan.h"
#include "model/MDataBase.h"
#include "model/MObject.h"
#include "trace/trace_arc.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"

// Shared by successive grid commands. A U count of 0 means that the defaults have not been set
// yet; s_angle is in radians.
int CPointGridCmd::s_countU = 0;
int CPointGridCmd::s_countV = 0;
double CPointGridCmd::s_radius = 0.0;
double CPointGridCmd::s_angle = 0.0;
double CPointGridCmd::s_spacingX = 0.0;
double CPointGridCmd::s_spacingY = 0.0;
bool CPointGridCmd::s_circles = false;
bool CPointGridCmd::s_spacingTyped = false;

// A count of 0 makes the next command load the defaults.
int CPointsOnCurveCmd::s_count = 0;
double CPointsOnCurveCmd::s_radius = 0.0;
bool CPointsOnCurveCmd::s_circles = false;

namespace {

constexpr double kPi = 3.14159265358979323846;

// printf formats in the C locale whatever the process locale.
std::string fmt(const char * /*format*/, double value) {
  char text[64];
  // Six decimals, so 0.5 gives 0.500000. Text longer than the buffer is cut off, not written past
  // its end.
  std::snprintf(text, sizeof text, "%f", value);
  std::string out(text);
  for (char &c : out) {
    // A locale with a decimal comma would otherwise blur the commas that separate values in the
    // prompts.
    if (c == ',') c = '.';
  }
  return out;
}
std::string fmtInt(int value) { return std::to_string(value); }

Point3 add(const Point3 &a, const Point3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 sub(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 scale(const Point3 &a, double f) { return {a.x * f, a.y * f, a.z * f}; }
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point3 cross(const Point3 &a, const Point3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// v turned about the unit axis n by the angle (right hand).
Point3 turn(const Point3 &v, const Point3 &n, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  // Rodrigues' formula: the part of v along n stays, the rest turns. With n = +Z and 90 degrees,
  // (1, 0, 0) becomes (0, 1, 0). An n that is not of unit length would distort the result.
  return add(add(scale(v, c), scale(cross(n, v), s)), scale(n, dot(n, v) * (1.0 - c)));
}

// A count typed as a double: finite, truncated, within the limit.
bool countOf(double value, int *out) {
  // Tested before the cast, because converting a double outside the range of int is undefined.
  // Truncation goes toward zero, so 3.9 gives 3; zero and negative counts pass and are left to the
  // caller.
  if (!std::isfinite(value) || std::fabs(value) > double(kPointCountMax)) return false;
  *out = int(value);
  return true;
}

} // namespace

// The point object, or the small circle, at a place; false with the status on failure.
static int addPointObject(CGeometryCommand *command, const Point3 &at, bool circle, double radius,
                          const Point3 &xAxis, const Point3 &normal, ObjectList *added, MDataBase *db) {
  // Returns ST_OK or the builder's status code. On failure nothing has been appended to the list.
  if (circle) {
    Trace *trace = nullptr;
    const int status = traceCreateCircle(&at, radius, &xAxis, &normal, &trace);
    if (status != ST_OK) return status;
    auto *curve = new MCurve(trace, db);
    curve->AddType(MODEL_TYPE_CIRCLE);
    added->push_back(curve);
    return ST_OK;
  }
  TraceList list = nullptr;
  const int status = traceListCreatePoint(&at, &list, nullptr);
  if (status != ST_OK) return status;
  auto *node = static_cast<TraceListNode *>(list);
  auto *curve = new MCurve(node->trace, db);
  // The curve holds the trace now, so it must leave the node before the list is freed.
  node->trace = nullptr;
  traceFreeList(&list);
  curve->AddType(MODEL_TYPE_POINT);
  added->push_back(curve);
  (void)command;
  return ST_OK;
}

// For objects that are still in a local list; once they have been handed to m_addedCurves they
// must not be deleted here.
static void freeAdded(ObjectList *added) {
  for (MObject *object : *added) delete object;
  added->clear();
}

// ---------------------------------------------------------------------------------------------
// Point

CPointCmd::CPointCmd(CommandContext *context, int commandId) : CGeometryCommand(context, commandId) { Init(); }

void CPointCmd::Init() {
  SetUndoable(true);
  SetStepCount(1);
  SetStep(0, 100, "Pick point or enter coordinates x,y and z", kInvalidPointText, TYPED_VALUES);
  SetEndStep(1);
  ShowStepPrompt();
}

int CPointCmd::OnEvent(int event) {
  CGeometryCommand::OnEvent(event);
  if (StepId() != 100) return 0;
  Point3 point{};
  // Events without a point leave the step waiting, with no error shown.
  if (!EventPoint(event, &point)) return 0;
  m_point = point;
  if (!CreatePoint()) {
    DropRefusedPoint(event);
    ShowError();
  }
  return 0;
}

bool CPointCmd::CreatePoint() {
  // The axes matter for circles alone; a plain point does not use them.
  const Point3 x{1, 0, 0}, n{0, 0, 1};
  const int status = addPointObject(this, m_point, false, 0.0, x, n, &m_addedCurves, Context()->db);
  if (status != ST_OK) {
    ShowErrorCode(status);
    return false;
  }
  return Commit();
}

void CPointCmd::BuildFeedback(double /*zoom*/, ElemArray *points, PointChainNode *chains) {
  PolylineFeedback(points, chains);
}

// ---------------------------------------------------------------------------------------------
// Mid point

CMidPointCmd::CMidPointCmd(CommandContext *context, int commandId) : CGeometryCommand(context, commandId) { Init(); }

void CMidPointCmd::Init() {
  SetUndoable(true);
  SetStepCount(2);
  SetStep(0, 110, "Pick first point or enter coordinates x,y and z", kInvalidPointText, TYPED_VALUES);
  SetStep(1, 111, "Pick second point or enter coordinates x, y and z", kInvalidPointText, TYPED_VALUES);
  SetEndStep(2);
  ShowStepPrompt();
}

int CMidPointCmd::OnEvent(int event) {
  CGeometryCommand::OnEvent(event);
  TwoPointStep(event, &m_first, &m_second, [this] { return CreateMidPoint(); });
  return 0;
}

bool CMidPointCmd::CreateMidPoint() {
  // For (0, 0, 0) and (4, 2, 0) this is (2, 1, 0). There is no minimum distance: two equal points
  // give a point at that same place.
  const Point3 middle = scale(add(m_first, m_second), 0.5);
  const Point3 x{1, 0, 0}, n{0, 0, 1};
  const int status = addPointObject(this, middle, false, 0.0, x, n, &m_addedCurves, Context()->db);
  if (status != ST_OK) {
    ShowErrorCode(status);
    return false;
  }
  return Commit();
}

void CMidPointCmd::BuildFeedback(double /*zoom*/, ElemArray *points, PointChainNode *chains) {
  PolylineFeedback(points, chains);
}

// ---------------------------------------------------------------------------------------------
// Point grid

CPointGridCmd::CPointGridCmd(CommandContext *context, int commandId) : CGeometryCommand(context, commandId) {
  Init();
}

void CPointGridCmd::Init() {
  SetUndoable(true);
  // Defaults load on the first use, and again after a U count of 0 was entered.
  if (s_countU == 0) {
    s_countU = 4;
    s_countV = 4;
    s_radius = 0.1;
    s_circles = false;
    s_angle = 0.0;
    s_spacingX = 0.5;
    s_spacingY = 0.5;
    s_spacingTyped = false;
  }
  SetStepCount(4);
  const std::string counts = std::string(s_circles ? "Enter number of CIRCLES along X and Y directions"
                                                   : "Enter number of points in U and V") +
                             ":: U=" + fmtInt(s_countU) + ", V=" + fmtInt(s_countV) + ", [R=" +
                             fmt("%f", s_circles ? s_radius : 0.0) + "]";
  // The step ids do not rise with the step order: counts 123, angle 126, first corner 124, second
  // corner or spacing 125.
  SetStep(0, 123, counts, kInvalidValueText, TYPED_VALUES_ALT);
  SetStep(1, 126, "Enter angle of first row (w.r.t. X axis):: [A=" + fmt("%f", s_angle * 180.0 / kPi) + "]",
          kInvalidValueText, TYPED_NUMBER);
  SetStep(2, 124, "Pick first corner point of spacing", kInvalidPointText, TYPED_VALUES);
  SetStep(3, 125,
          "Pick second corner point of spacing Or enter spacing values [X Spacing = " + fmt("%f", s_spacingX) +
              ", Y Spacing = " + fmt("%f", s_spacingY) + "]",
          kInvalidPointText, TYPED_VALUES_ALT);
  SetEndStep(4);
  ShowStepPrompt();
}

int CPointGridCmd::OnEvent(int event) {
  CGeometryCommand::OnEvent(event);
  // In the count and angle steps an event that is not typed input accepts the values shown in the
  // prompt and moves on.
  switch (StepId()) {
  case 123: {
    if (event == COMMAND_EVENT_TYPED) {
      const TypedInput *input = TypedValues(event, TYPED_VALUES_ALT, 2);
      int u = 0, v = 0;
      // The whole entry is checked before a static changes, so a refused one keeps the previous
      // values. The null test must come first because the others read the input.
      if (input == nullptr || !countOf(input->values[0], &u) || !countOf(input->values[1], &v) ||
          long(u) * long(v) > kPointObjectsMax || (input->count == 3 && !std::isfinite(input->values[2]))) {
        ShowError();
        return 0;
      }
      s_countU = u;
      s_countV = v;
      // Two values mean points, and a third one above 0 means circles: 3, 5, 0.2 asks for 3 by 5
      // circles of radius 0.2.
      s_circles = false;
      if (input->count == 3) {
        s_radius = input->values[2];
        s_circles = s_radius > 0.0;
      }
    }
    Advance();
    break;
  }
  case 126:
    if (const TypedInput *input = TypedValues(event, TYPED_NUMBER, 1)) {
      if (!std::isfinite(input->values[0])) {
        ShowError();
        return 0;
      }
      // Typed in degrees and kept in radians. The sign is dropped, so -30 acts as 30.
      s_angle = std::fabs(input->values[0]) * kPi / 180.0;
    }
    Advance();
    break;
  case 124:
    if (event != COMMAND_EVENT_POINT) return 0;
    m_corner1 = m_lastPick;
    Advance();
    break;
  case 125: {
    if (event == COMMAND_EVENT_POINT) {
      m_corner2 = m_lastPick;
      s_spacingTyped = false;
    } else if (event == COMMAND_EVENT_TYPED) {
      const TypedInput *input = TypedValues(event, TYPED_VALUES_ALT, 2);
      if (input == nullptr) return 0;
      for (int i = 0; i < std::min(input->count, 3); ++i) {
        if (!std::isfinite(input->values[i])) {
          ShowError();
          return 0;
        }
      }
      // Three values are a corner point and two are the spacings. The flag tells CreateGrid which
      // of the two to go by.
      if (input->count >= 3) {
        m_corner2 = {input->values[0], input->values[1], input->values[2]};
        s_spacingTyped = false;
      } else {
        s_spacingX = input->values[0];
        s_spacingY = input->values[1];
        s_spacingTyped = true;
      }
    } else {
      return 0;
    }
    // Three outcomes: false is an error and keeps the step, true without objects moves on to the
    // end step, and true with objects means that the commit went through.
    bool made = false;
    if (!CreateGrid(&made)) {
      ShowError();
    } else if (!made) {
      Advance();
    }
    break;
  }
  default:
    break;
  }
  return 0;
}

// Expects m_corner1, and either m_corner2 or typed spacings. The steps set these before the call.
bool CPointGridCmd::CreateGrid(bool *made) {
  if (made != nullptr) *made = false;
  Point3 origin{}, x{}, n{};
  GetCPlaneAxes(&origin, &x, &n);
  const Point3 y = CPlaneYAxis();
  if (!s_spacingTyped) {
    Point3 d = sub(m_corner2, m_corner1);
    if (dot(d, d) > 0.0) {
      // Turns the picked diagonal back into the unrotated grid, so that its parts along X and Y
      // are the spacings. At 90 degrees in the world XY plane, a diagonal (0, 2, 0) becomes (2, 0,
      // 0): X spacing 2, Y spacing 0. m_corner2 is overwritten with the result, so a picked corner
      // must be set afresh before another call.
      d = turn(d, n, -s_angle);
      m_corner2 = add(m_corner1, d);
    }
    s_spacingX = dot(d, x);
    s_spacingY = dot(d, y);
  }
  // Nothing to make is no error; made stays false.
  if (s_countU < 1 || s_countV < 1) return true;
  ObjectList added;
  for (int i = 0; i < s_countU; ++i) {
    for (int j = 0; j < s_countV; ++j) {
      // Offsets are laid out along the plane's axes and then turned as a whole about the first
      // corner. With 3 by 2 points, spacings 0.5 and 1 and no angle, the last offset is (1, 1). A
      // negative spacing lets the grid grow the other way.
      const Point3 offset = add(scale(x, i * s_spacingX), scale(y, j * s_spacingY));
      const Point3 at = add(m_corner1, turn(offset, n, s_angle));
      const int status = addPointObject(this, at, s_circles, s_radius, x, n, &added, Context()->db);
      if (status != ST_OK) {
        // One failure drops the whole grid; m_addedCurves has not been touched yet.
        freeAdded(&added);
        ShowErrorCode(status);
        return false;
      }
    }
  }
  m_addedCurves.insert(m_addedCurves.end(), added.begin(), added.end());
  if (made != nullptr) *made = true;
  return Commit();
}

void CPointGridCmd::BuildFeedback(double /*zoom*/, ElemArray *points, PointChainNode *chains) {
  if (StepId() != 125 || points == nullptr || points->count < 2) return;
  Point3 origin{}, x{}, n{};
  GetCPlaneAxes(&origin, &x, &n);
  const Point3 y = CPlaneYAxis();
  const auto *p = static_cast<const Point3 *>(points->data);
  // The last two stacked points are the corners of the spacing; earlier ones are ignored.
  const Point3 c1 = ProjectToCPlane(p[points->count - 2]);
  const Point3 c2 = ProjectToCPlane(p[points->count - 1]);
  // The same turn back as in CreateGrid, so the outline shows the cell that will be used.
  const Point3 d = turn(sub(c2, c1), n, -s_angle);
  // Goes around one grid cell, with its sides along the turned axes. The third corner falls on c2
  // again, and the fifth point repeats the first to close the outline.
  const Point3 corners[5] = {c1, add(c1, turn(scale(x, dot(d, x)), n, s_angle)), add(c1, turn(d, n, s_angle)),
                             add(c1, turn(scale(y, dot(d, y)), n, s_angle)), c1};
  FillChain(chains, corners, 5);
}

// ---------------------------------------------------------------------------------------------
// Points on a curve

CPointsOnCurveCmd::CPointsOnCurveCmd(CommandContext *context, int commandId) : CGeometryCommand(context, commandId) {
  Init();
}

void CPointsOnCurveCmd::Init() {
  SetUndoable(true);
  if (s_count == 0) {
    s_count = 4;
    s_radius = 0.1;
    s_circles = false;
  }
  m_earlyFeedback = 1;
  SetStepCount(2);
  SetStep(0, 194333, "Pick the curve to draw the POINTS/CIRCLES on", kInvalidCurveText, TYPED_NONE);
  m_steps[0].hasFeedback = 0;
  m_steps[0].objectStep = 1;
  // Limits the step to curves, the one kind of object whose trace can be followed here.
  m_steps[0].typeFilter = MODEL_TYPE_CURVE;
  SetStep(1, 194334,
          std::string(s_circles ? "Enter number of CIRCLES along the curve" : "Enter number of POINTS along the curve") +
              ":: N=" + fmtInt(s_count) + ", [R=" + fmt("%f", s_radius) + "]",
          kInvalidValueText, TYPED_VALUES_ALT);
  SetEndStep(2);
  ShowStepPrompt();
  MDataBase *db = Context()->db;
  // A curve that is already selected replaces the pick, and the command goes straight to the
  // count. When the first selected object is no curve, the pick step stays.
  if (db != nullptr && !db->m_selCurves.IsEmpty()) {
    if (auto *curve = dynamic_cast<MCurve *>(db->m_selCurves.Items().front())) {
      // Borrowed from the model's curve; this command reads the trace and does not free it.
      m_curve = curve->GetTrace();
      Advance();
    }
  }
}

int CPointsOnCurveCmd::OnEvent(int event) {
  CGeometryCommand::OnEvent(event);
  if (StepId() == 194333) {
    if (event == COMMAND_EVENT_POINT && m_curve != nullptr) {
      Advance();
      return 0;
    }
    if (event != COMMAND_EVENT_SELECTION) return 0;
    // Cleared first, so that an empty pick cannot go on with the curve held before.
    m_curve = nullptr;
    if (CSelectionMan *selection = Context()->selection) {
      std::unique_ptr<ObjectList> picked = selection->GetPickedObjects();
      if (picked && !picked->empty()) {
        if (auto *curve = dynamic_cast<MCurve *>(picked->front())) m_curve = curve->GetTrace();
      }
    }
    if (m_curve == nullptr) {
      m_steps[m_current].pickBegun = 0;
      ShowError();
      return 0;
    }
    Advance();
    return 0;
  }
  if (StepId() != 194334) return 0;
  // Other events skip this block and create with the values of the last use.
  if (event == COMMAND_EVENT_TYPED) {
    const TypedInput *input = TypedValues(event, TYPED_VALUES_ALT, 1);
    int count = 0;
    // Unlike the grid, a count below 1 is refused here at once.
    if (input == nullptr || !countOf(input->values[0], &count) || count < 1 ||
        (input->count == 2 && !std::isfinite(input->values[1]))) {
      ShowError();
      return 0;
    }
    s_count = count;
    s_circles = false;
    if (input->count == 2) {
      s_radius = input->values[1];
      // A radius of 0 or less stands for plain points.
      s_circles = s_radius > 0.0;
    }
  }
  if (!CreatePointsOnCurve()) {
    m_steps[m_current].pickBegun = 0;
    ShowError();
  }
  return 0;
}

bool CPointsOnCurveCmd::CreatePointsOnCurve() {
  if (m_curve == nullptr || s_count < 1) return false;
  double length = 0.0;
  RingNode *cursor = nullptr;
  TraceSegment segment{};
  while (traceNextSegment(m_curve, &cursor, &segment) != 0) {
    double l = 0.0;
    // A segment whose length cannot be computed adds nothing to the sum.
    if (traceSegmentLength(&segment, &l) == ST_OK) length += l;
  }
  // Also catches NaN. A curve without length makes nothing and still returns true, so no error is
  // shown.
  if (!(length > 0.0)) return true;
  // A length of 12 with a count of 4 gives a step of 3.
  const double step = length / s_count;
  const int count = s_count;
  Trace *points = nullptr;
  if (traceResample(m_curve, &step, &count, &points) != ST_OK || points == nullptr) return true;
  Point3 origin{}, x{}, n{};
  GetCPlaneAxes(&origin, &x, &n);
  ObjectList added;
  // Taken from the resampled ring, which may hold a different number of points than s_count.
  const int total = ringCount(points);
  for (int i = 0; i < total; ++i) {
    const auto *p = static_cast<const TracePoint *>(ringGetAt(points, i));
    const int status =
        addPointObject(this, {p->x, p->y, p->z}, s_circles, s_radius, x, n, &added, Context()->db);
    // A plain point that fails is left out and the rest go on, while a failing circle drops the
    // whole set. The circles share one radius and one pair of axes.
    if (status != ST_OK && s_circles) {
      freeAdded(&added);
      ringFree(&points);
      ShowErrorCode(status);
      return false;
    }
  }
  // Freed after the loop, since p points into this ring.
  ringFree(&points);
  m_addedCurves.insert(m_addedCurves.end(), added.begin(), added.end());
  return Commit();
}
