/*
 * Runs the measure commands, turning picked or typed points, a chosen curve or the part's extents
 * into one line of text in the command bar. The command target looks an id up in its table: the
 * box and centre commands answer at once, the others construct an interactive command whose
 * constructor fills its steps and shows the first prompt. From then on OnEvent takes clicks or
 * typed values, stores points and advances, and the last input goes through the target's static
 * arithmetic and text functions to ShowMeasure, which prints and ends the command. Recall uses the
 * same construction path through a factory installed in the history.
 */
#include "model/CMeasureCmdTarget.h"

#include <cmath>

#include "core/cvArc.h"
#include "core/numtext.h"
#include "core/status.h"
#include "model/CCommandHistory.h"
#include "model/CModelDisplay.h"
#include "model/CRubberBand.h"
#include "model/CSelectionMan.h"
#include "model/MDataBase.h"

namespace {

// Radians to degrees as the angle line has always converted them.
constexpr double kDegreesPerRadian = 57.29577951308232;
// Shorter vectors have no direction for the angle measure.
constexpr double kNullDirection = 1e-14;

Point3 minus(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

double length(const Point3 &v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Command ids and menu texts of the measure commands, with the recall kind of the interactive ones.
const struct {
  int id;
  const char *menu;
  // 0 marks the commands that answer at once and cannot be recalled; CommandOfRecallKind must not
  // match it.
  int recallKind;
} kMeasureCommands[] = {
    {ID_MEASURE_VERTEX, "Vertex Co-ordinates", RECALL_MEASURE_VERTEX},
    {ID_MEASURE_DISTANCE, "Measure Distance", RECALL_MEASURE_DISTANCE},
    {ID_MEASURE_3_POINT_RADIUS, "Measure 3 Vertex Radius ", RECALL_MEASURE_3_POINT_RADIUS},
    {ID_MEASURE_ARC_RADIUS, "Measure Arc Radius", RECALL_MEASURE_ARC_RADIUS},
    {ID_MEASURE_ANGLE, "Measure Angle", RECALL_MEASURE_ANGLE},
    {ID_PART_BOUNDING_BOX, "Part Bounding Box", 0},
    {ID_PART_CENTER, "Part Center", 0},
};

// Shown for every failure of CircleThrough, so for coinciding points too.
constexpr const char *kCollinearText = "Collinear points found";

// Appends the points to the chain (a polyline through them).
void appendChain(PointChainNode *chain, std::initializer_list<Point3> points) {
  if (chain == nullptr || chain->points == nullptr) return;
  for (const Point3 &p : points) arrayAppendElem(&p, chain->points);
}

// The result may be read only up to points->count, which the callers test after the null check.
const Point3 *stacked(const ElemArray *points) {
  return points != nullptr ? static_cast<const Point3 *>(points->data) : nullptr;
}

// Scales the vector to length 1 in place. A vector that is too short is left unchanged and gives
// false.
bool normalised(Point3 *v) {
  const double l = length(*v);
  if (l <= kNullDirection)
    return false;
  *v = {v->x / l, v->y / l, v->z / l};
  return true;
}

} // namespace

std::string CMeasureCmdTarget::VertexText(const Point3 &point) {
  return "Vertex" + numtextString(": {%.6f,%.6f,%.6f}", point.x, point.y, point.z);
}

// Dz is the unsigned height difference. From {0,0,0} to {3,4,-12} the line gives D 13.000000 and
// Dz 12.000000.
std::string CMeasureCmdTarget::DistanceText(const Point3 &first, const Point3 &second, bool millimetre) {
  const char *units = UnitsWord(millimetre);
  return numtextString("%s: %.6f %s, %s: %.6f %s; {%.6f,%.6f,%.6f} - {%.6f,%.6f,%.6f} ", "D",
                       length(minus(second, first)), units, "Dz", std::fabs(second.z - first.z), units, first.x,
                       first.y, first.z, second.x, second.y, second.z);
}

std::string CMeasureCmdTarget::ArcText(const Point3 &centre, double radius, bool millimetre) {
  return numtextString("%s: %.6f %s, %s: {%.6f,%.6f,%.6f}", "Arc Diameter", 2.0 * radius, UnitsWord(millimetre),
                       "Center", centre.x, centre.y, centre.z);
}

std::string CMeasureCmdTarget::AngleText(double degrees) { return numtextString("%s: %.6f deg", "Angle", degrees); }

std::string CMeasureCmdTarget::BoxText(const Point3 &min, const Point3 &max) {
  return numtextString("%s: {%.6f,%.6f,%.6f}, {%.6f,%.6f,%.6f}; %s: {%.6f,%.6f,%.6f}", "Box", min.x, min.y, min.z,
                       max.x, max.y, max.z, "Lengths", max.x - min.x, max.y - min.y, max.z - min.z);
}

std::string CMeasureCmdTarget::CenterText(const Point3 &min, const Point3 &max) {
  return numtextString("%s: {%.6f,%.6f,%.6f}", "Center", (min.x + max.x) / 2.0, (min.y + max.y) / 2.0,
                       (min.z + max.z) / 2.0);
}

// On false neither the centre nor the radius is written.
bool CMeasureCmdTarget::CircleThrough(const Point3 &first, const Point3 &second, const Point3 &third, Point3 *centre,
                                      double *radius) {
  Arc arc{};
  PlaneFrame frame{};
  if (cvArcFrom3Points(&first, &second, &third, &arc, &frame) != ST_OK)
    return false;
  // The arc's centre is given in the frame of the plane through the points, so it is carried into
  // world coordinates: origin plus each component times its axis. With origin {10,0,0}, x axis
  // {0,1,0} and centre {2,0,0} the result is {10,2,0}. The radius needs no such step.
  const Point3 &c = arc.centre;
  *centre = {frame.origin.x + c.x * frame.xAxis.x + c.y * frame.yAxis.x + c.z * frame.zAxis.x,
             frame.origin.y + c.x * frame.xAxis.y + c.y * frame.yAxis.y + c.z * frame.zAxis.y,
             frame.origin.z + c.x * frame.xAxis.z + c.y * frame.yAxis.z + c.z * frame.zAxis.z};
  *radius = arc.radius;
  return true;
}

// The first point is the corner of the angle. For {0,0,0}, {1,0,0} and {0,2,0} the unit rays are
// {1,0,0} and {0,1,0}, the normal is {0,0,1} and the result is 90. On false the output is not
// written.
bool CMeasureCmdTarget::AngleAt(const Point3 &first, const Point3 &second, const Point3 &third, double *degrees) {
  Point3 a = minus(second, first), b = minus(third, first);
  if (!normalised(&a) || !normalised(&b))
    return false;
  // The normal is a cross b, so seen from its tip a turns counter-clockwise to b by less than 180
  // degrees.
  Point3 n = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  // Both rays have length 1 here, so the length of n is the sine of their angle. It vanishes for
  // rays in the same and in opposite directions, and both cases are refused because they fix no
  // plane.
  if (!normalised(&n))
    return false;
  double radians = 0.0;
  if (bsAngleBetweenVectors(&a, &b, &n, &radians) != ST_OK)
    return false;
  *degrees = radians * kDegreesPerRadian;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Command target

const CommandEntry<CMeasureCmdTarget> CMeasureCmdTarget::kCommands[7] = {
    {ID_MEASURE_VERTEX, &CMeasureCmdTarget::OnVertex, &CMeasureCmdTarget::HasGeometry},
    {ID_MEASURE_DISTANCE, &CMeasureCmdTarget::OnDistance, &CMeasureCmdTarget::HasGeometry},
    {ID_MEASURE_3_POINT_RADIUS, &CMeasureCmdTarget::On3PointRadius, &CMeasureCmdTarget::HasGeometry},
    {ID_PART_BOUNDING_BOX, &CMeasureCmdTarget::OnPartBox, &CMeasureCmdTarget::HasGeometry},
    {ID_PART_CENTER, &CMeasureCmdTarget::OnPartCenter, &CMeasureCmdTarget::HasGeometry},
    {ID_MEASURE_ARC_RADIUS, &CMeasureCmdTarget::OnArcRadius, &CMeasureCmdTarget::HasGeometry},
    {ID_MEASURE_ANGLE, &CMeasureCmdTarget::OnAngle, &CMeasureCmdTarget::HasGeometry},
};

CMeasureCmdTarget::CMeasureCmdTarget(CommandContext *context) : m_context(context) {
  if (context != nullptr && context->history != nullptr) {
    // The lambda holds the context pointer and not this target, so the context has to live as long
    // as the history may call the factory. An unknown kind becomes id 0, for which StartCommand
    // returns null.
    context->history->SetMeasureFactory(
        [context](int kind) -> CUndoStep * { return StartCommand(context, CommandOfRecallKind(kind)); });
  }
}

bool CMeasureCmdTarget::OnCommand(int id) {
  if (m_context == nullptr) return false;
  // A handler needs a document with geometry, as its update rule says.
  for (const auto &entry : kCommands) {
    // True tells the caller that the id belongs here, though nothing is run. An id outside the
    // table goes on to commandRun.
    if (entry.id == id && !HasGeometry()) return true;
  }
  return commandRun(*this, kCommands, id);
}

bool CMeasureCmdTarget::OnUpdate(int id, bool *enabled) const { return commandUpdate(*this, kCommands, id, enabled); }

// The box and centre commands finish inside OnCommand and leave no interactor running, so they
// have no checked state.
bool CMeasureCmdTarget::IsChecked(int id) const {
  if (m_context == nullptr || m_context->frame == nullptr || id == ID_PART_BOUNDING_BOX || id == ID_PART_CENTER) {
    return false;
  }
  const CViewInteractor *active = m_context->frame->GetActive();
  return active != nullptr && active->GetKind() == INTERACTOR_COMMAND && active->m_commandId == id;
}

// This is both the update rule and the guard of OnCommand. The handlers rely on it: once it holds,
// the context and its database are not null.
bool CMeasureCmdTarget::HasGeometry() const {
  return m_context != nullptr && m_context->db != nullptr && m_context->db->GetObjectCount() > 0;
}

// Uses the context and database without tests because OnCommand has already asked HasGeometry;
// calling it by another path needs the same check first.
void CMeasureCmdTarget::OnPartBox() {
  BBox box;
  m_context->db->GetExtents(&box);
  m_context->bar->SetInputText(BoxText({box.minX, box.minY, box.minZ}, {box.maxX, box.maxY, box.maxZ}));
}

void CMeasureCmdTarget::OnPartCenter() {
  BBox box;
  m_context->db->GetExtents(&box);
  m_context->bar->SetInputText(CenterText({box.minX, box.minY, box.minZ}, {box.maxX, box.maxY, box.maxZ}));
}

// The menu handlers ignore the returned pointer; the constructors do all the work of starting. For
// the arc command with a curve already selected, the result may be in the command bar before this
// returns.
CInteractiveCommand *CMeasureCmdTarget::StartCommand(CommandContext *context, int id) {
  switch (id) {
  case ID_MEASURE_VERTEX: return new CMeasureVertexCmd(context);
  case ID_MEASURE_DISTANCE: return new CMeasureDistanceCmd(context);
  case ID_MEASURE_3_POINT_RADIUS: return new CMeasure3PointRadiusCmd(context);
  case ID_MEASURE_ARC_RADIUS: return new CMeasureArcRadiusCmd(context);
  case ID_MEASURE_ANGLE: return new CMeasureAngleCmd(context);
  default: return nullptr;
  }
}

int CMeasureCmdTarget::CommandOfRecallKind(int kind) {
  for (const auto &c : kMeasureCommands) {
    // Without the test for 0, kind 0 would match the bounding box row and return its id.
    if (c.recallKind == kind && kind != 0) return c.id;
  }
  return 0;
}

std::string CMeasureCmdTarget::MenuText(int id) {
  for (const auto &c : kMeasureCommands) {
    if (c.id == id) return c.menu;
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// Interactive measure commands

CMeasureCommand::CMeasureCommand(CommandContext *context, int commandId, int recallKind)
    : CInteractiveCommand(context, commandId) {
  // The menu text serves as the name only when the base class has set none.
  if (m_name.empty()) m_name = CMeasureCmdTarget::MenuText(commandId);
  if (context->history != nullptr) context->history->SetRecallKind(recallKind);
}

// Fills one entry of the step table. Resetting clickHandling makes the step an ordinary one,
// whatever the entry held before.
void CMeasureCommand::SetStep(int index, int id, const char *label, const char *prompt, int inputKind,
                              int valueCount) {
  CInputStep &step = m_steps[index];
  step.id = id;
  step.label = label;
  step.prompt = prompt;
  step.inputKind = inputKind;
  step.valueCount = valueCount;
  step.clickHandling = 0;
}

// The end step sits at the index equal to the step count, just past the real steps. Its id 0
// matches none of the STEP_ ids, so the OnEvent methods ignore events that arrive once a command
// has finished.
void CMeasureCommand::SetEndStep(int index) {
  m_steps[index].id = 0;
  m_steps[index].inputKind = -1;
  m_steps[index].clickHandling = kClickEndStep;
}

// Other events give false without touching the output. Typed values beyond the third are ignored;
// two values such as 1,2 are refused.
bool CMeasureCommand::TakePoint(int event, Point3 *out) {
  if (event == COMMAND_EVENT_POINT) {
    *out = m_lastPick;
    return true;
  }
  if (event != COMMAND_EVENT_TYPED) return false;
  const TypedInput &input = GetTypedInput();
  if (input.kind != TYPED_VALUES || input.count <= 2) return false;
  *out = {input.values[0], input.values[1], input.values[2]};
  return true;
}

// The text goes out before Advance because advancing ends the command. The callers touch no member
// after this call, and new code should keep to that.
void CMeasureCommand::ShowMeasure(const std::string &text) {
  Context()->bar->SetInputText(text);
  m_steps[0].label.assign(1, ' ');   // a blank
  Advance();
}

// The ids must differ from 0, the id of the end step. The three STEP_THREE_ ids must stay
// consecutive and in order, since CMeasureThreePointCmd tests them as a range.
enum : int {
  STEP_VERTEX = 132,
  STEP_DISTANCE_FIRST = 130,
  STEP_DISTANCE_SECOND = 131,
  STEP_THREE_FIRST = 200,
  STEP_THREE_SECOND = 201,
  STEP_THREE_THIRD = 202,
  STEP_ARC_CURVE = 10,
};

CMeasureVertexCmd::CMeasureVertexCmd(CommandContext *context)
    : CMeasureCommand(context, ID_MEASURE_VERTEX, RECALL_MEASURE_VERTEX) {
  SetStepCount(1);
  SetStep(0, STEP_VERTEX, "Invalid point", "Pick vertex point", TYPED_VALUES, 0);
  m_steps[0].hasFeedback = 0;
  SetEndStep(1);
  // Comes last because the prompt is read from the steps filled in above.
  ShowStepPrompt();
}

// Only a click gives a vertex; typed input is left alone. The current step is read after the base
// class has seen the event, so a step change made there counts.
int CMeasureVertexCmd::OnEvent(int event) {
  CMeasureCommand::OnEvent(event);
  if (m_steps[m_current].id == STEP_VERTEX && event == COMMAND_EVENT_POINT) {
    ShowMeasure(CMeasureCmdTarget::VertexText(m_lastPick));
  }
  return 0;
}

CMeasureDistanceCmd::CMeasureDistanceCmd(CommandContext *context)
    : CMeasureCommand(context, ID_MEASURE_DISTANCE, RECALL_MEASURE_DISTANCE) {
  SetStepCount(2);
  SetStep(0, STEP_DISTANCE_FIRST, "Invalid point", "Pick first point or enter coordinates x,y and z", TYPED_VALUES, 3);
  SetStep(1, STEP_DISTANCE_SECOND, "Invalid point", "Pick second point or enter coordinates x, y and z", TYPED_VALUES,
          3);
  SetEndStep(2);
  ShowStepPrompt();
}

int CMeasureDistanceCmd::OnEvent(int event) {
  CMeasureCommand::OnEvent(event);
  const int id = m_steps[m_current].id;
  // Every other event has to leave here: TakePoint would refuse it as well, and the branch below
  // would then show an error for it.
  if ((id != STEP_DISTANCE_FIRST && id != STEP_DISTANCE_SECOND) ||
      (event != COMMAND_EVENT_POINT && event != COMMAND_EVENT_TYPED)) {
    return 0;
  }
  Point3 point{};
  // Reached with a refusal only for typed input of another kind or with fewer than three values.
  // The step does not change, so the same point is asked for again.
  if (!TakePoint(event, &point)) {
    ShowError();
    return 0;
  }
  if (id == STEP_DISTANCE_FIRST) {
    m_first = point;
    Advance();
  } else {
    m_second = point;
    // The second point completes the measure, so this ends the command where the first point only
    // advanced it.
    ShowMeasure(CMeasureCmdTarget::DistanceText(m_first, m_second, Millimetre()));
  }
  return 0;
}

void CMeasureDistanceCmd::BuildFeedback(double, ElemArray *points, PointChainNode *chains) {
  // The chains are emptied before the point check, so a line from an earlier call does not stay
  // when there are fewer than two points.
  feedbackEmptyChains(chains);
  const Point3 *p = stacked(points);
  // The line runs from the first to the last point on the stack; with exactly two points these are
  // p[0] and p[1].
  if (p != nullptr && points->count >= 2) appendChain(chains, {p[0], p[points->count - 1]});
}

// Builds the three steps for both derived commands, which differ only in command id, recall kind,
// Measure and feedback.
CMeasureThreePointCmd::CMeasureThreePointCmd(CommandContext *context, int commandId, int recallKind)
    : CMeasureCommand(context, commandId, recallKind) {
  SetStepCount(3);
  SetStep(0, STEP_THREE_FIRST, "", "Pick first point or enter coordinates x,y and z", TYPED_VALUES, 0);
  SetStep(1, STEP_THREE_SECOND, "", "Pick second point or enter coordinates x, y and z", TYPED_VALUES, 0);
  SetStep(2, STEP_THREE_THIRD, "", "Pick third point or enter coordinates x,y and z", TYPED_VALUES, 0);
  SetEndStep(3);
  ShowStepPrompt();
}

int CMeasureThreePointCmd::OnEvent(int event) {
  CMeasureCommand::OnEvent(event);
  const int id = m_steps[m_current].id;
  Point3 point{};
  // The step is checked first, so TakePoint is asked only while a point is wanted. Unusable typed
  // input is passed over without an error line, and the step and the stored points stay as they
  // are.
  if (id < STEP_THREE_FIRST || id > STEP_THREE_THIRD || !TakePoint(event, &point)) return 0;
  if (id == STEP_THREE_FIRST) {
    m_first = point;
    Advance();
  } else if (id == STEP_THREE_SECOND) {
    m_second = point;
    Advance();
  } else {
    m_third = point;
    // On success Measure has already shown the result and ended the command, so nothing is left to
    // do here.
    if (!Measure()) {
      // The refused point leaves the stack, so the next third point follows the second.
      PopPoint();
      ShowError();
    }
  }
  return 0;
}

CMeasure3PointRadiusCmd::CMeasure3PointRadiusCmd(CommandContext *context)
    : CMeasureThreePointCmd(context, ID_MEASURE_3_POINT_RADIUS, RECALL_MEASURE_3_POINT_RADIUS) {}

// Sets the input line in either case. On false the command has not advanced, and OnEvent takes the
// point back and shows the error.
bool CMeasure3PointRadiusCmd::Measure() {
  Point3 centre{};
  double radius = 0.0;
  if (!CMeasureCmdTarget::CircleThrough(m_first, m_second, m_third, &centre, &radius)) {
    Context()->bar->SetInputText(kCollinearText);
    return false;
  }
  ShowMeasure(CMeasureCmdTarget::ArcText(centre, radius, Millimetre()));
  return true;
}

// A line to the cursor, then the path first, second, cursor.
void CMeasure3PointRadiusCmd::BuildFeedback(double, ElemArray *points, PointChainNode *chains) {
  feedbackEmptyChains(chains);
  const Point3 *p = stacked(points);
  if (p == nullptr || points->count < 2) return;
  if (points->count == 2) {
    appendChain(chains, {p[0], p[1]});
  } else {
    // The last entry is used, not p[2], so the path ends at the newest point even if the stack
    // holds more than three.
    appendChain(chains, {p[0], p[1], p[points->count - 1]});
  }
}

CMeasureAngleCmd::CMeasureAngleCmd(CommandContext *context)
    : CMeasureThreePointCmd(context, ID_MEASURE_ANGLE, RECALL_MEASURE_ANGLE) {}

// Sets no text of its own on failure; the error line comes from OnEvent.
bool CMeasureAngleCmd::Measure() {
  double degrees = 0.0;
  if (!CMeasureCmdTarget::AngleAt(m_first, m_second, m_third, &degrees)) return false;
  ShowMeasure(CMeasureCmdTarget::AngleText(degrees));
  return true;
}

// Point 1 to point 2; with a third point also point 1 to point 3.
void CMeasureAngleCmd::BuildFeedback(double, ElemArray *points, PointChainNode *chains) {
  feedbackEmptyChains(chains);
  const Point3 *p = stacked(points);
  if (p == nullptr || points->count < 2) return;
  appendChain(chains, {p[0], p[1]});
  // The second ray needs a chain of its own, because one polyline through all three points would
  // join point 2 to point 3. Without a second chain only the first ray is drawn.
  if (points->count >= 3 && chains->next != nullptr) appendChain(chains->next, {p[0], p[2]});
}

CMeasureArcRadiusCmd::CMeasureArcRadiusCmd(CommandContext *context)
    : CMeasureCommand(context, ID_MEASURE_ARC_RADIUS, RECALL_MEASURE_ARC_RADIUS) {
  SetStepCount(1);
  SetStep(0, STEP_ARC_CURVE, "Invalid curve", "Pick Arc/Closed Curve to measure", TYPED_NONE, 0);
  m_steps[0].hasFeedback = 0;
  m_steps[0].rubberBand.reset();
  SetEndStep(1);
  ShowStepPrompt();
  MDataBase *db = context->db;
  // Runs after the steps are filled and prompted, since ShowMeasure writes to step 0 and advances.
  // Only the first selected curve is measured. If it has no usable radius, the step stays and a
  // curve can still be picked.
  if (db != nullptr && !db->m_selCurves.IsEmpty()) MeasureCurve(db->m_selCurves.Items().front());
}

bool CMeasureArcRadiusCmd::MeasureCurve(MObject *object) {
  const auto *curve = dynamic_cast<const MCurve *>(object);
  Point3 centre{};
  // The cast gives null for a null object or one that is no curve, and -1.0 sends both into the
  // same refusal as a curve without a radius.
  const double radius = curve != nullptr ? curve->GetCenterAndRadius(&centre) : -1.0;
  // Written as a negation so that a NaN radius is refused along with zero and negative ones.
  if (!(radius > 0.0)) {
    ShowError();
    return false;
  }
  ShowMeasure(CMeasureCmdTarget::ArcText(centre, radius, Millimetre()));
  return true;
}

int CMeasureArcRadiusCmd::OnEvent(int event) {
  CMeasureCommand::OnEvent(event);
  if (m_steps[m_current].id != STEP_ARC_CURVE || event != COMMAND_EVENT_POINT) return 0;
  MDataBase *db = Context()->db;
  // With no curves in the model there is nothing to hit, and the click passes without an error
  // line.
  if (db == nullptr || db->GetCurveCount() == 0) return 0;
  const ObjectList hits = db->HitCurves(PickPoint{m_lastPickX, m_lastPickY}, MODEL_TYPE_CURVE);
  if (hits.empty()) {
    ShowError();
    return 0;
  }
  // The result can be ignored: MeasureCurve has either ended the command or shown the error and
  // kept the step.
  MeasureCurve(hits.front());
  return 0;
}
