/*
 * Turns picked or typed points into outline curves, and a box with offsets into a bounding
 * rectangle. Each command's constructor calls Init, which sets up numbered steps or opens a page;
 * events then arrive in OnEvent, which stores a point, advances, and at the last input builds a
 * trace, adds it as a curve and commits. BuildFeedback draws the same shapes from the points so
 * far, without building a trace. The rounded rectangle works in plane coordinates and moves to
 * model coordinates at the end, and its radius is static, so it carries over from one command to
 * the next.
 */
#include "commands/RectangleCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/array.h"
#include "core/status.h"
#include "model/CRubberBand.h"
#include "model/CTransformCommands.h"
#include "model/MDataBase.h"
#include "model/MObject.h"
#include "model/ModelHost.h"
#include "model/ModelView.h"
#include "trace/trace_transform.h"

// Zero stands for "not set": Init replaces it with the default. A radius of 0, typed or found from
// a point outside the box, therefore serves one rectangle, and the next command starts from the
// default again.
double CRoundedRectangleCmd::s_radius = 0.0;

namespace {

constexpr const char *kFirstCornerPrompt = "Pick first corner point or enter coordinates x,y and z";
constexpr const char *kSecondCornerPrompt = "Pick second corner point or enter coordinates x,y and z";
constexpr const char *kRadiusPrompt = "Enter radius or point for rounded corner to pass through";
constexpr const char *kVertexPrompt = "Pick point or enter coordinates x,y and z";

// Polyline ends closer than this meet.
constexpr double kCloseDistance = 1e-14;
// Boxes reaching this far are the "nothing there" box of an empty model.
constexpr double kNoBox = 1e300;

Point3 add(const Point3 &a, const Point3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 sub(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 scale(const Point3 &a, double f) { return {a.x * f, a.y * f, a.z * f}; }
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Ignores z, so callers pass points already in plane coordinates.
double dist2D(const Point3 &a, const Point3 &b) { return std::hypot(b.x - a.x, b.y - a.y); }

// "%f" in the C locale whatever the process locale.
std::string fixed(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  std::string out(text);
  // Under a locale with a decimal comma, 0.25 prints as 0,250000. "%f" puts in no thousands
  // separators, so a comma here can only be the decimal mark.
  std::replace(out.begin(), out.end(), ',', '.');
  return out;
}

// The rounded rectangle of plane corners (xmin, ymin) .. (xmax, ymax) as the trace routine
// builds it, its corner arcs stroked into chords within the tolerance, straight into the model
// points of the chain: the rubber band of every mouse move, so no trace is built.
void strokeRoundedRectangle(const Point3 corners[4], double radius, double tolerance, const PlaneFrame &frame,
                            ElemArray *out) {
  arrayClearElem(out);
  const double x0 = corners[0].x, y0 = corners[0].y, x1 = corners[2].x, y1 = corners[2].y;
  // The arcs of one side may at most meet in its middle: a 10 by 4 rectangle asked for radius 5
  // gets 2.
  const double r = std::min(radius, 0.5 * std::min(x1 - x0, y1 - y0));
  auto put = [&](double x, double y) {
    const Point3 q = add(frame.origin, add(scale(frame.xAxis, x), scale(frame.yAxis, y)));
    arrayAppendElem(&q, out);
  };
  // Written as a negated test so that a NaN radius also ends up here, along with zero and negative
  // ones, and gives the plain closed outline of five points.
  if (!(r >= kGeometryMinLength)) {
    put(x0, y0);
    put(x1, y0);
    put(x1, y1);
    put(x0, y1);
    put(x0, y0);
    return;
  }
  constexpr double kQuarter = 1.5707963267948966;
  constexpr int kFewestChords = 8, kMostChords = 100000;   // per quarter arc
  // A chord spanning the angle 2h strays from its arc by r(1 - cos h); setting that equal to the
  // tolerance gives cos h. With r = 10 and tolerance 0.01, cos h = 0.999, the step is about 0.0894
  // and a quarter takes 18 chords.
  const double cosHalf = 1.0 - std::max(tolerance, 0.0) / r;
  // A tolerance of twice the radius or more brings the cosine to -1 or below, where acos soon has
  // no value; a whole quarter is then the step, and the lower limit raises it to 8 chords.
  const double step = cosHalf > -1.0 ? 2.0 * std::acos(cosHalf) : kQuarter;
  // A zero tolerance gives a zero step, which must not be divided by. The clamp comes before the
  // conversion so that a huge quotient never reaches int.
  const int chords = step > 0.0 ? int(std::clamp(std::ceil(kQuarter / step), double(kFewestChords), double(kMostChords)))
                                 : kMostChords;
  // The loop below puts 4 * chords + 5 points, so this is enough room. When memory runs out the
  // chain stays empty and no band is drawn.
  if (arrayReserveElem(out, 4 * chords + 9) != ST_OK) return;
  const double c = std::cos(kQuarter / chords), s = std::sin(kQuarter / chords);
  // Each corner: its centre and the direction of its first point; the arc turns a quarter
  // counter-clockwise.
  const struct {
    // Counter-clockwise from the lower right corner. The first arc starts straight below its
    // centre, at (x1 - r, y0), and ends at (x1, y0 + r); the straight sides come from joining one
    // arc's end to the next one's start.
    double cx, cy, dx, dy;
  } arcs[4] = {{x1 - r, y0 + r, 0, -1}, {x1 - r, y1 - r, 1, 0}, {x0 + r, y1 - r, 0, 1}, {x0 + r, y0 + r, -1, 0}};
  put(x0 + r, y0);
  for (const auto &arc : arcs) {
    double dx = arc.dx, dy = arc.dy;
    put(arc.cx + r * dx, arc.cy + r * dy);
    for (int i = 1; i < chords; ++i) {
      // Turns the direction by one chord's angle, so sine and cosine are computed once for all
      // points. The new x is held back because the new y still needs the old one.
      const double nx = dx * c - dy * s;
      dy = dx * s + dy * c;
      dx = nx;
      put(arc.cx + r * dx, arc.cy + r * dy);
    }
    // The end is the start direction turned by exactly a quarter, (dx, dy) to (-dy, dx), not the
    // result of the repeated turns, so their rounding error doesn't tilt the next side. The last
    // arc ends at (x0 + r, y0), the first point put, which closes the outline.
    put(arc.cx - r * arc.dy, arc.cy + r * arc.dx);
  }
}

// Hands the first trace of the list to the caller. The node's pointer is cleared before the list
// is freed, so the returned trace is no longer reachable from it; an empty list gives null.
Trace *takeTrace(TraceList *list) {
  auto *node = static_cast<TraceListNode *>(*list);
  Trace *trace = nullptr;
  if (node != nullptr) {
    trace = node->trace;
    node->trace = nullptr;
  }
  traceFreeList(list);
  return trace;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Rectangle

CRectangleCmd::CRectangleCmd(CommandContext *context, int commandId) : CGeometryCommand(context, commandId) {
  Init();
}

// The ids 150 and 151 are the ones OnEvent switches on, so the two must change together.
void CRectangleCmd::Init() {
  SetUndoable(true);
  SetStepCount(2);
  SetStep(0, 150, kFirstCornerPrompt, kInvalidPointText, TYPED_VALUES);
  SetStep(1, 151, kSecondCornerPrompt, kInvalidPointText, TYPED_VALUES);
  SetEndStep(2);
  ShowStepPrompt();
}

int CRectangleCmd::OnEvent(int event) {
  CGeometryCommand::OnEvent(event);
  Point3 point{};
  const bool given = EventPoint(event, &point);
  switch (StepId()) {
  case 150:
    if (given) {
      m_first = point;
      Advance();
    } else if (event == COMMAND_EVENT_TYPED) {
      // Only typed input that gives no point is an error; other events without a point pass
      // silently.
      ShowError();
    }
    break;
  case 151:
    if (given) {
      m_second = point;
      if (!CreateRectangle()) {
        // m_first is left as it was, so another second corner can be tried against it.
        DropRefusedPoint(event);
        ShowError();
      }
    } else if (event == COMMAND_EVENT_TYPED) {
      ShowError();
    }
    break;
  default:
    break;
  }
  return 0;
}

// The offsets keep their sign, so the corners run either way round: (0, 4) and (3, 0) give dx = 3,
// dy = -4 and the clockwise order (0, 4), (3, 4), (3, 0), (0, 0). All four corners are filled in
// even when the result is false, and BuildFeedback relies on that.
bool CRectangleCmd::Corners(const Point3 &first, const Point3 &second, Point3 corners[4]) const {
  Point3 origin{}, xAxis{}, normal{};
  GetCPlaneAxes(&origin, &xAxis, &normal);
  const Point3 yAxis = CPlaneYAxis();
  const Point3 c1 = ProjectToCPlane(first), c2 = ProjectToCPlane(second);
  const Point3 d = sub(c2, c1);
  const double dx = dot(d, xAxis), dy = dot(d, yAxis);
  corners[0] = c1;
  corners[1] = add(c1, scale(xAxis, dx));
  corners[2] = c2;
  corners[3] = add(c1, scale(yAxis, dy));
  return std::fabs(dx) >= kGeometryMinLength && std::fabs(dy) >= kGeometryMinLength;
}

bool CRectangleCmd::CreateRectangle() {
  Point3 corners[4];
  // Too narrow a rectangle returns without a message of its own; OnEvent reports it.
  if (!Corners(m_first, m_second, corners)) return false;
  TraceList list = nullptr;
  const int status = traceListCreateQuad(&corners[0], &corners[1], &corners[2], &corners[3], &list, nullptr);
  if (status != ST_OK) {
    ShowErrorCode(status);
    return false;
  }
  AddCurveFromList(&list, MODEL_TYPE_POLYLINE);
  return Commit();
}

void CRectangleCmd::BuildFeedback(double /*zoom*/, ElemArray *points, PointChainNode *chains) {
  if (points == nullptr || chains == nullptr) return;
  const auto *p = static_cast<const Point3 *>(points->data);
  if (points->count == 1) {
    FillChain(chains, p, 1);
  } else if (points->count >= 2) {
    Point3 corners[5];
    // The result is ignored on purpose: a band still too thin to become a rectangle is drawn all
    // the same.
    Corners(p[0], p[1], corners);
    corners[4] = corners[0];
    FillChain(chains, corners, 5);
  }
}

// ---------------------------------------------------------------------------------------------
// Rounded rectangle

CRoundedRectangleCmd::CRoundedRectangleCmd(CommandContext *context, int commandId)
    : CGeometryCommand(context, commandId) {
  Init();
}

void CRoundedRectangleCmd::Init() {
  // Must come before the third step is set up, whose prompt shows the radius, for example
  // "[R=5.000000]".
  if (s_radius == 0.0) s_radius = Context()->millimetre ? 5.0 : 0.25;
  SetUndoable(true);
  SetStepCount(3);
  SetStep(0, 305, kFirstCornerPrompt, kInvalidPointText, TYPED_VALUES);
  SetStep(1, 306, kSecondCornerPrompt, kInvalidPointText, TYPED_VALUES);
  SetStep(2, 307, std::string(kRadiusPrompt) + "::[R=" + fixed(s_radius) + "]", kInvalidPointText, TYPED_VALUES);
  SetEndStep(3);
  ShowStepPrompt();
}

int CRoundedRectangleCmd::OnEvent(int event) {
  CGeometryCommand::OnEvent(event);
  Point3 point{};
  const bool given = EventPoint(event, &point);
  switch (StepId()) {
  case 305:
  case 306:
    if (given) {
      (StepId() == 305 ? m_first : m_second) = point;
      Advance();
    } else if (event == COMMAND_EVENT_TYPED) {
      ShowError();
    }
    break;
  case 307: {
    bool created = false;
    // One typed number is the radius itself, while typed coordinates or a picked point give the
    // radius through that point. An event that is neither typed nor brings a point takes the
    // radius as it stands.
    if (event == COMMAND_EVENT_TYPED) {
      const TypedInput &input = GetTypedInput();
      if (input.kind == TYPED_VALUES && input.count == 1) {
        // Infinity and NaN are stopped before they reach s_radius, which outlives this command.
        if (!std::isfinite(input.values[0])) {
          ShowError();
          break;
        }
        s_radius = input.values[0];
        created = CreateRoundedRectangle(nullptr);
      } else if (given) {
        m_point = point;
        created = CreateRoundedRectangle(&m_point);
      } else {
        break; // typed input of another form
      }
    } else if (given) {
      m_point = point;
      created = CreateRoundedRectangle(&m_point);
    } else {
      created = CreateRoundedRectangle(nullptr);
    }
    if (!created) {
      DropRefusedPoint(event);
      ShowError();
    }
    break;
  }
  default:
    break;
  }
  return 0;
}

bool CRoundedRectangleCmd::PlaneCorners(const Point3 &first, const Point3 &second, Point3 corners[4]) const {
  Point3 a{}, b{};
  WorldToCPlane(first, &a);
  WorldToCPlane(second, &b);
  // Sorting makes the order counter-clockwise whichever corners were picked.
  // strokeRoundedRectangle and the trace routine get corners[0] as the minimum and corners[2] as
  // the maximum.
  const double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
  const double y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  corners[0] = {x0, y0, 0};
  corners[1] = {x1, y0, 0};
  corners[2] = {x1, y1, 0};
  corners[3] = {x0, y1, 0};
  return x1 - x0 >= kGeometryMinLength && y1 - y0 >= kGeometryMinLength;
}

Trace *CRoundedRectangleCmd::BuildTrace(const Point3 corners[4], double radius, int *status) const {
  TraceList list = nullptr;
  *status = traceListCreateRoundedRectangle(corners, radius, &list);
  if (*status != ST_OK) return nullptr;
  Trace *trace = takeTrace(&list);
  const PlaneFrame frame = CPlaneFrame();
  // The trace is built flat at z = 0 in plane coordinates; the plane's frame then carries it into
  // the model.
  traceTransform(1, &frame, trace);
  return trace;
}

bool CRoundedRectangleCmd::CreateRoundedRectangle(const Point3 *point) {
  Point3 corners[4];
  if (!PlaneCorners(m_first, m_second, corners)) return false;
  if (point != nullptr) {
    Point3 inPlane{};
    WorldToCPlane(*point, &inPlane);
    // Writes the shared radius, so a radius found from a point is also the one offered by the next
    // command.
    RadiusThroughPoint(corners, inPlane, &s_radius);
  }
  int status = ST_OK;
  Trace *trace = BuildTrace(corners, s_radius, &status);
  if (trace == nullptr) {
    // No trace although the status is ST_OK is reported as lack of memory.
    ShowErrorCode(status != ST_OK ? status : ST_NO_MEMORY);
    return false;
  }
  AddCurve(trace, MODEL_TYPE_POLYLINE);
  return Commit();
}

// Starts from half the shorter side and lets each corner near the point propose a smaller radius.
// For a 10 by 6 box at the origin, half is 3, and the point (0.5, 0.5) is 0.7071 from its corner,
// which gives 0.7071 / 0.4142 = 1.707.
void CRoundedRectangleCmd::RadiusThroughPoint(const Point3 corners[4], const Point3 &point, double *radius) {
  const double half = 0.5 * std::min(dist2D(corners[0], corners[1]), dist2D(corners[1], corners[2]));
  *radius = half;
  const Point3 p{point.x, point.y, 0};
  const double x0 = std::min(corners[0].x, corners[2].x), x1 = std::max(corners[0].x, corners[2].x);
  const double y0 = std::min(corners[0].y, corners[2].y), y1 = std::max(corners[0].y, corners[2].y);
  if (!(p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1)) {
    *radius = 0.0;
    return;
  }
  const double root2 = std::sqrt(2.0);
  for (int i = 0; i < 4; ++i) {
    const Point3 k{corners[i].x, corners[i].y, 0};
    const Point3 prev{corners[(i + 3) % 4].x, corners[(i + 3) % 4].y, 0};
    const Point3 next{corners[(i + 1) % 4].x, corners[(i + 1) % 4].y, 0};
    const double lp = dist2D(k, prev), ln = dist2D(k, next);
    if (lp <= 0.0 || ln <= 0.0) continue;
    const Point3 up = scale(sub(prev, k), 1.0 / lp), un = scale(sub(next, k), 1.0 / ln);
    // The bisector from the corner, 2h long for a right angle.
    const Point3 along = scale(add(up, un), half * root2);
    const double length2 = dot(along, along);
    if (length2 <= 0.0) continue;
    const Point3 kp = sub(p, k);
    const double t = dot(kp, along) / length2;
    const Point3 foot = add(k, scale(along, t));
    const double offBisector = dist2D(p, foot);
    // The corner's region reaches 2h along the bisector and h to either side; a point beyond it is
    // left to the other corners.
    if (t < 0.0 || t > 1.0 || offBisector > half) continue;
    double candidate = 0.0;
    if (offBisector <= kGeometryMinLength) {
      // On the bisector the arc of radius r passes the corner at a distance of r(sqrt 2 - 1).
      candidate = dist2D(p, k) / (root2 - 1.0);
    } else {
      if (dist2D(foot, k) > half) continue;
      // Coordinates of the point along the two sides from the corner.
      const double a = dot(kp, un), b = dot(kp, up);
      if (std::fabs(a) <= kGeometryMinLength || std::fabs(b) <= kGeometryMinLength) {
        // On a side itself the arc begins at the point, and a tangent arc begins at distance r
        // from the corner.
        candidate = dist2D(p, k);
      } else {
        // The circle tangent to both sides, its arc through the point: (a - r)^2 + (b - r)^2 = r^2,
        // the larger root, which meets the bisector and side cases.
        candidate = a + b + std::sqrt(2.0 * std::max(0.0, a * b));
      }
    }
    if (candidate < half) *radius = candidate;
  }
}

void CRoundedRectangleCmd::BuildFeedback(double /*zoom*/, ElemArray *points, PointChainNode *chains) {
  if (points == nullptr || chains == nullptr || chains->points == nullptr) return;
  const auto *p = static_cast<const Point3 *>(points->data);
  if (points->count == 1) {
    FillChain(chains, p, 1);
    return;
  }
  if (points->count < 2) return;
  arrayClearElem(chains->points);
  Point3 corners[4];
  PlaneCorners(p[0], p[1], corners);
  // A local radius keeps mouse moves from changing s_radius. With two points it stays 0 and the
  // band has sharp corners.
  double radius = 0.0;
  if (points->count >= 3) {
    Point3 inPlane{};
    WorldToCPlane(p[2], &inPlane);
    RadiusThroughPoint(corners, inPlane, &radius);
  }
  const ModelView *view = m_pView != nullptr ? m_pView : Context()->view;
  const double tolerance = view != nullptr ? view->GetPickTolerance() : PartTolerance();
  strokeRoundedRectangle(corners, radius, tolerance, CPlaneFrame(), chains->points);
}

// ---------------------------------------------------------------------------------------------
// Polyline

CPolylineCmd::CPolylineCmd(CommandContext *context, int commandId) : CGeometryCommand(context, commandId) {
  Init();
}

// There is a single step, never advanced by OnEvent: vertices gather on the point stack until
// FinishPolyline ends the collecting.
void CPolylineCmd::Init() {
  SetUndoable(true);
  SetStepCount(1);
  SetStep(0, 140, kVertexPrompt, kInvalidPointText, TYPED_VALUES);
  SetEndStep(1);
  ShowStepPrompt();
}

int CPolylineCmd::OnEvent(int event) {
  CGeometryCommand::OnEvent(event);
  if (StepId() != 140) return 0;
  Point3 point{};
  if (EventPoint(event, &point)) {
    m_last = point;
    FinishPolyline(0);
  } else if (event == COMMAND_EVENT_TYPED) {
    const TypedInput &input = GetTypedInput();
    if (input.kind != TYPED_VALUES || input.count < 2) ShowError();
  } else if (event == COMMAND_EVENT_ENTER) {
    FinishPolyline(1);
  }
  return 0;
}

void CPolylineCmd::OnRButtonDown(ModelView * /*view*/, int /*x*/, int /*y*/, const Point3 & /*point*/) {
  if (StepId() != 140) {
    End(true);
    return;
  }
  for (int i = 0; i <= GetStepCount(); ++i) {
    if (m_steps[i].rubberBand) m_steps[i].rubberBand->Erase(m_pView);
  }
  // Comes last because it may destroy or commit the command; the bands are erased while the
  // command is still in use.
  FinishPolyline(1);
}

void CPolylineCmd::FinishPolyline(int finish) {
  const ElemArray *stack = PointStack();
  const int count = stack != nullptr ? stack->count : 0;
  const auto *p = count > 0 ? static_cast<const Point3 *>(stack->data) : nullptr;
  TraceList list = nullptr;
  int status = ST_OK;
  int type = MODEL_TYPE_POLYLINE;
  if (finish == 0) {
    // With fewer than three vertices the gap is a dummy value, which also keeps p from being read
    // when the stack is empty.
    const double gap = count < 3 ? 1000.0 : std::hypot(p[count - 1].x - p[0].x, p[count - 1].y - p[0].y,
                                                      p[count - 1].z - p[0].z);
    // From 64 upwards neighbouring doubles lie more than 1e-14 apart, so there the last vertex
    // must equal the first exactly. Otherwise the polyline stays open and collecting goes on.
    if (count < 3 || gap > kCloseDistance) {
      ShowResult(false);
      return;
    }
    status = traceListCreateFromArray(1, nullptr, stack, &list, nullptr);
  } else {
    if (count < 2) {
      Destroy();
      return;
    }
    // Two vertices make a single segment, which is filed as a line rather than a polyline.
    if (count == 2) type = MODEL_TYPE_LINE;
    status = traceListCreateFromArray(0, nullptr, stack, &list, nullptr);
  }
  if (status != ST_OK) {
    ShowErrorCode(status);
    ShowError();
    return;
  }
  AddCurveFromList(&list, type);
  Commit();
}

void CPolylineCmd::BuildFeedback(double /*zoom*/, ElemArray *points, PointChainNode *chains) {
  if (points == nullptr || points->count < 2) return;
  PolylineFeedback(points, chains);
}

bool CPolylineCmd::GetFirstPoint(Point3 *out) const {
  const ElemArray *stack = PointStack();
  if (stack == nullptr || stack->count < 2) return false;
  *out = static_cast<const Point3 *>(stack->data)[0];
  return true;
}

// With just one step there is no earlier one to go to, so the band is erased and activated afresh
// and the prompt shown again.
void CPolylineCmd::PreviousStep() {
  if (IsEndStep(m_current)) {
    Terminate();
    return;
  }
  if (CRubberBand *band = m_steps[m_current].rubberBand.get()) {
    band->Erase(m_pView);
    band->Activate();
  }
  ShowStepPrompt();
}

// ---------------------------------------------------------------------------------------------
// Bounding region

CBoundingRegionCmd::CBoundingRegionCmd(CommandContext *context, int commandId) : CBoundsInputCmd(context, commandId) {
  Init();
}

void CBoundingRegionCmd::Init() {
  SetUndoable(true);
  ClearObjectLists();
  std::string caption = Context()->resourceString ? Context()->resourceString(m_commandId) : std::string();
  // Keeps the text before the first line break; without one, find returns npos and the whole
  // string stays.
  caption = caption.substr(0, caption.find('\n'));
  BoundsPageHost *pages = Context()->boundsPages;
  // From here the page is in charge: its OK leads to OnBoundsDefined. Without a page no input
  // could ever come, so the command ends at once.
  if (pages == nullptr || !pages->OpenDefineBounds(this, caption, kBoundingRegionHelp)) End(true);
}

void CBoundingRegionCmd::OnBoundsDefined(float yOffset, float xOffset, float z, const BBox *box, PlaneFrame frame) {
  // An empty model's box (no part, no stock) reaches to 1e308: no region around nothing.
  bool usable = box != nullptr && std::isfinite(yOffset) && std::isfinite(xOffset) && std::isfinite(z);
  double rect[6] = {};
  if (usable) {
    // The layout is minimum x, y, z, then maximum x, y, z. A box of 0..10 by 0..4 with x offset 1,
    // y offset 2 and z 3 gives (-1, -2, 3) and (11, 6, 3).
    rect[0] = box->minX - double(xOffset);
    rect[1] = box->minY - double(yOffset);
    rect[3] = box->maxX + double(xOffset);
    rect[4] = box->maxY + double(yOffset);
    rect[2] = rect[5] = double(z);
    for (const double v : rect) usable = usable && std::isfinite(v) && std::fabs(v) < kNoBox;
    // Negative offsets shrink the box and can use it up: -5 in x on a width of 10 leaves nothing.
    usable = usable && rect[3] - rect[0] >= kGeometryMinLength && rect[4] - rect[1] >= kGeometryMinLength;
  }
  if (!usable) {
    modelHost()->messageBox(kNoActivePartText, MODEL_BOX_OK, MODEL_ICON_NONE);
    End(true);
    return;
  }
  TraceList list = nullptr;
  const int status = traceListCreateBoxRectangle(rect, &list);
  if (status != ST_OK) {
    ShowErrorCode(status);
    End(true);
    return;
  }
  // The rectangle is laid out in the page's coordinate system, so the frame has to be applied
  // before curves are made from it.
  traceListTransform(1, &frame, list);
  MDataBase *db = Context()->db;
  ObjectList curves = db != nullptr ? db->MakeCurves(list) : ObjectList{};
  // Freed before the result is tested, so the failure path below has no list left to release.
  traceFreeList(&list);
  if (curves.empty()) {
    ShowErrorCode(ST_NO_MEMORY);
    End(true);
    return;
  }
  for (MObject *curve : curves) curve->AddType(MODEL_TYPE_POLYLINE);
  MDataBase::AppendObjects(m_addedCurves, curves);
  Commit();
}
