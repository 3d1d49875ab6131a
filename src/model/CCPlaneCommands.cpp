/*
 * Runs the commands that move, turn or save the construction plane, each built as a short chain of
 * input steps. A constructor fills in the steps and the shared base loads the plane into m_frame;
 * OnEvent then turns clicks, typed values or picks into a changed m_frame. ApplyAndTerminate
 * records the plane before and after, writes the frame to the plane and ends the command. The view
 * command has no input and does all this in its constructor, while the coordinate system command
 * only reads the plane. Undo and Redo write a saved snapshot back without touching m_frame.
 */
#include "model/CCPlaneCommands.h"

#include <cmath>

#include "core/mesh.h"
#include "model/CPlaneGrid.h"
#include "model/CPlaneMan.h"
#include "model/CRubberBand.h"
#include "model/CCommandHistory.h"
#include "model/CSelectionMan.h"
#include "model/CUndoRecord.h"
#include "model/ModelHost.h"
#include "model/ModelView.h"

namespace {

// Degrees to radians as the rotate command converts typed angles.
constexpr double kDegree = 0.017453292519943295;

// Step ids.
enum : int {
  STEP_ORIGIN = 110,
  STEP_ELEVATION = 70,
  // The three rotation ids must stay consecutive and in this order, because the rotate command
  // accepts any id from the X step to the Z step as a range.
  STEP_ROTATE_X = 1000,
  STEP_ROTATE_Y = 1001,
  STEP_ROTATE_Z = 1002,
  // These three are tested as a range as well, so no other step id may be placed between them.
  STEP_FIRST = 60,
  STEP_SECOND = 61,
  STEP_THIRD = 62,
  STEP_CSYS_NAME = 10,
  STEP_PICK = 50,
};

constexpr const char *kInvalidPoint = "Invalid point";
constexpr const char *kInvalidValue = "Invalid value";

const char *commandNameFor(int id) {
  switch (id) {
  case ID_CPLANE_ORIGIN: return "CPlane Origin";
  case ID_CPLANE_ELEVATION: return "CPlane Elevation";
  case ID_CPLANE_ROTATE: return "CPlane Rotate";
  case ID_CPLANE_TO_VIEW: return "CPlane to View";
  case ID_CPLANE_3_POINTS: return "CPlane by 3 Points";
  case ID_CSYS_FROM_CPLANE: return "CSYS from CPlane";
  case ID_CPLANE_TO_OBJECT: return "CPlane by Object";
  case ID_CPLANE_X_AXIS: return "CPlane X-Axis";
  default: return "";
  }
}

Point3 minus(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 plus(const Point3 &a, const Point3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 times(double s, const Point3 &v) { return {s * v.x, s * v.y, s * v.z}; }
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point3 cross(const Point3 &a, const Point3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Scales v to length 1, for example (3, 0, 4) with length 5 becomes (0.6, 0, 0.8). A vector too
// short to give a direction returns false and is left unchanged.
bool normalised(Point3 *v) {
  const double l = std::sqrt(dot(*v, *v));
  if (l <= kPlaneNullLength) return false;
  *v = times(1.0 / l, *v);
  return true;
}

// Layout of the twelve numbers: 0 to 2 origin, 3 to 5 X axis, 6 to 8 Y axis, 9 to 11 Z axis.
// fromArray reads the same order, so the two must change together.
void toArray(const PlaneFrame &f, double out[12]) {
  const Point3 *parts[4] = {&f.origin, &f.xAxis, &f.yAxis, &f.zAxis};
  for (int i = 0; i < 4; ++i) {
    out[3 * i] = parts[i]->x;
    out[3 * i + 1] = parts[i]->y;
    out[3 * i + 2] = parts[i]->z;
  }
}

PlaneFrame fromArray(const double *a) {
  return {{a[0], a[1], a[2]}, {a[3], a[4], a[5]}, {a[6], a[7], a[8]}, {a[9], a[10], a[11]}};
}

// The point of a click, or of a typed input of kind 2 with more than two values.
bool takePoint(CInteractiveCommand *command, int event, Point3 *out) {
  if (event == COMMAND_EVENT_POINT) {
    *out = command->m_lastPick;
    return true;
  }
  if (event != COMMAND_EVENT_TYPED) return false;
  const TypedInput &input = command->GetTypedInput();
  // Typed x and y alone are refused, leaving the step waiting; values after the third are ignored.
  if (input.kind != TYPED_VALUES || input.count <= 2) return false;
  *out = {input.values[0], input.values[1], input.values[2]};
  return true;
}

// The first picked object of an object step; null (the picks are gone) when there is none.
MObject *firstPicked(CInteractiveCommand *command) {
  CSelectionMan *selection = command->Context()->selection;
  if (selection == nullptr) return nullptr;
  const std::unique_ptr<ObjectList> picked = selection->GetPickedObjects();
  // The list is released on return, but the object pointer taken from it is handed to the caller,
  // who does not own it.
  return picked && !picked->empty() ? picked->front() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The common part

CCPlaneCommand::CCPlaneCommand(CommandContext *context, int commandId) : CInteractiveCommand(context, commandId) {
  // A name already set by the base class is kept.
  if (m_name.empty()) m_name = commandNameFor(commandId);
  SetUndoable(true);
  // Loading here means that derived constructors and their first OnEvent already find the current
  // plane in m_frame.
  LoadCurrentPlane();
}

PlaneFrame CCPlaneCommand::FrameOf(const CPlaneGrid &plane) {
  double f[12];
  plane.GetFrame(f);
  return fromArray(f);
}

void CCPlaneCommand::LoadCurrentPlane() {
  m_pDocumentPlane = Context()->plane;
  // Without a document plane m_frame keeps what it had, which is all zeros in a new command.
  if (m_pDocumentPlane != nullptr) m_frame = FrameOf(*m_pDocumentPlane);
}

// Works on the given frame, not on m_frame, so that Undo and Redo can show a snapshot without
// changing the working frame. The grid is shown and the views are redrawn even when there is no
// plane.
void CCPlaneCommand::ApplyFrame(const PlaneFrame &frame) {
  modelHost()->setHideGrid(0);
  if (m_pDocumentPlane != nullptr) {
    double f[12];
    toArray(frame, f);
    m_pDocumentPlane->SetFrame(f);
  }
  modelHost()->updateAllViews(0, nullptr);
}

void CCPlaneCommand::StoreFrame(CPlaneGrid *plane) {
  if (plane != nullptr) {
    double f[12];
    toArray(m_frame, f);
    plane->SetFrame(f);
  }
  ApplyFrame(m_frame);
}

// Does nothing at all without a document plane, so in that case the command neither redraws nor
// reaches the history. It may be called several times by one command; each call adds its own
// record with two snapshots.
void CCPlaneCommand::RecordPlaneChange() {
  if (m_pDocumentPlane == nullptr) return;
  CUndoRecord *record = NewRecord();
  const uint8_t none[3] = {0, 0, 0};
  double before[12];
  // The old frame has to be read before StoreFrame overwrites it.
  m_pDocumentPlane->GetFrame(before);
  // The record keeps a plain pointer to the snapshot. Because the vector holds unique_ptr, its
  // growth moves only the pointers and the snapshot's address stays valid for the life of the
  // command.
  m_snapshots.push_back(std::make_unique<CCsys>("undo", true, none, false, before));
  record->AddObject(m_snapshots.back().get(), UNDO_MASK_PLANE_BEFORE);
  StoreFrame(m_pDocumentPlane);
  double after[12];
  // Read back from the plane rather than copied from m_frame, so the redo snapshot holds what the
  // plane really reports.
  m_pDocumentPlane->GetFrame(after);
  m_snapshots.push_back(std::make_unique<CCsys>("redo", true, none, false, after));
  record->AddObject(m_snapshots.back().get(), UNDO_MASK_PLANE_AFTER);
  // The history holds a command once, however many changes it records.
  if (IsUndoable() && Context()->history != nullptr) Context()->history->AddCommand(this);
}

void CCPlaneCommand::ApplyAndTerminate() {
  RecordPlaneChange();
  Terminate();
}

// Reloads the plane first, since m_frame may differ from it after an undo. X stays fixed and Y is
// rebuilt to keep the frame right-handed: X (1, 0, 0) with Z (0, 0, 1) gives Z (0, 0, -1) and Y
// (0, -1, 0).
void CCPlaneCommand::Flip() {
  LoadCurrentPlane();
  m_frame.zAxis = times(-1.0, m_frame.zAxis);
  m_frame.yAxis = cross(m_frame.zAxis, m_frame.xAxis);
  ApplyAndTerminate();
}

// Takes the first record, so a command with several changes is undone in one go. After rotations
// of 30 about X and 45 about Y, the plane returns to where it was before the 30.
void CCPlaneCommand::Undo() {
  CUndoRecord *record = GetFirstRecord();
  if (record == nullptr || record->m_deleted.empty()) return;
  record->MarkUndone();
  // The cast relies on RecordPlaneChange putting nothing but CCsys snapshots into the records of
  // these commands.
  ApplyFrame(fromArray(static_cast<const CCsys *>(record->m_deleted.front())->GetFrame()));
}

// The counterpart of Undo takes the last record, whose snapshot already contains the effect of all
// earlier changes of the command.
void CCPlaneCommand::Redo() {
  CUndoRecord *record = GetLastRecord();
  if (record == nullptr || record->m_added.empty()) return;
  record->MarkRedone();
  ApplyFrame(fromArray(static_cast<const CCsys *>(record->m_added.front())->GetFrame()));
}

// Starts the command afresh from its id; values typed or picked in this one are not carried over.
CInteractiveCommand *CCPlaneCommand::Clone() { return planeCommandStart(Context(), m_commandId); }

// Splits v into p along the axis and w across it, then turns only w within the plane across the
// axis. With axis (0, 0, 1), t = pi/2 and v = (1, 0, 0), p is zero and the result is (0, 1, 0).
// The axis must have length 1, or p comes out wrong.
void CCPlaneCommand::RotateVector(const Point3 &axis, double t, Point3 *v) {
  const Point3 p = times(dot(axis, *v), axis);
  const Point3 w = minus(*v, p);
  const double l = std::sqrt(dot(w, w));
  // On the axis: nothing turns.
  if (l <= kPlaneNullLength) return;
  const Point3 unit = times(1.0 / l, w);
  *v = plus(p, times(l, plus(times(std::cos(t), unit), times(std::sin(t), cross(axis, unit)))));
}

// Fills only the fields named here; the pick commands set objectStep, selectionMode and typeFilter
// themselves afterwards.
void CCPlaneCommand::SetStep(int index, int id, const char *label, const char *prompt, int inputKind, int valueCount,
                             int clickHandling, bool feedback) {
  CInputStep &step = m_steps[index];
  step.id = id;
  step.label = label;
  step.prompt = prompt;
  step.inputKind = inputKind;
  step.valueCount = valueCount;
  step.clickHandling = clickHandling;
  step.hasFeedback = feedback ? 1 : 0;
}

// Marks the entry after the last input step. Its id 0 matches none of the step ids, so an OnEvent
// arriving there falls through without effect.
void CCPlaneCommand::SetEnd(int index) {
  CInputStep &step = m_steps[index];
  step.id = 0;
  step.inputKind = -1;
  step.clickHandling = kClickEndStep;
}

void CCPlaneCommand::AdvanceIfRunning() {
  if (m_state != COMMAND_STATE_FINISHED) Advance();
}

// The caller receives a new object. For ID_CPLANE_TO_VIEW the plane has already been changed, or
// the command ended, by the time this returns.
CInteractiveCommand *planeCommandStart(CommandContext *context, int commandId) {
  switch (commandId) {
  case ID_CPLANE_ORIGIN: return new CCPlaneOriginCmd(context);
  case ID_CPLANE_ELEVATION: return new CCPlaneElevationCmd(context);
  case ID_CPLANE_ROTATE: return new CCPlaneRotateCmd(context);
  case ID_CPLANE_TO_VIEW: return new CCPlaneToViewCmd(context);
  case ID_CPLANE_3_POINTS: return new CCPlane3PointsCmd(context);
  case ID_CSYS_FROM_CPLANE: return new CCsysFromCPlaneCmd(context);
  case ID_CPLANE_TO_OBJECT: return new CCPlaneToObjectCmd(context);
  case ID_CPLANE_X_AXIS: return new CCPlaneXAxisCmd(context);
  default: return nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// Origin and elevation

CCPlaneOriginCmd::CCPlaneOriginCmd(CommandContext *context) : CCPlaneCommand(context, ID_CPLANE_ORIGIN) {
  SetStepCount(1);
  SetStep(0, STEP_ORIGIN, kInvalidPoint, "Pick origin point or enter coordinates x, y and z", TYPED_VALUES, 3,
          kClickEndStep, true);
  SetEnd(1);
  ShowStepPrompt();
}

int CCPlaneOriginCmd::OnEvent(int event) {
  CInteractiveCommand::OnEvent(event);
  Point3 p{};
  // The step is looked up after the base class has handled the event, so m_current is the step
  // valid now.
  if (m_steps[m_current].id != STEP_ORIGIN || !takePoint(this, event, &p)) return 0;
  // Only the origin moves; the axes keep their directions.
  m_frame.origin = p;
  ApplyAndTerminate();
  AdvanceIfRunning();
  return 0;
}

CCPlaneElevationCmd::CCPlaneElevationCmd(CommandContext *context) : CCPlaneCommand(context, ID_CPLANE_ELEVATION) {
  SetStepCount(1);
  SetStep(0, STEP_ELEVATION, kInvalidValue, "Enter CPlane elevation", TYPED_NUMBER, 1, kClickValueStep, true);
  SetEnd(1);
  ShowStepPrompt();
}

// The elevation is a signed distance from the present plane along its normal, not an absolute
// height. Typing 3 twice in two commands therefore moves the plane by 6 in total.
int CCPlaneElevationCmd::OnEvent(int event) {
  CInteractiveCommand::OnEvent(event);
  if (m_steps[m_current].id != STEP_ELEVATION) return 0;
  if (event == COMMAND_EVENT_POINT) {
    const Point3 p = m_lastPick;
    // Starting q at p gives a distance of 0 when there is no plane to project on.
    Point3 q = p;
    if (m_pDocumentPlane != nullptr) m_pDocumentPlane->ProjectAlong(m_frame.zAxis, p, &q);
    const Point3 d = minus(p, q);
    m_elevation = std::sqrt(dot(d, d));
    // The square root loses the side, so it is taken from the normal. With normal (0, 0, 1), p at
    // z = -1 and q at z = 2, d is (0, 0, -3) and the elevation -3.
    if (dot(d, m_frame.zAxis) < 0) m_elevation = -m_elevation;
  } else if (event == COMMAND_EVENT_TYPED) {
    const TypedInput &input = GetTypedInput();
    if (input.kind != TYPED_NUMBER || input.count < 1) return 0;
    m_elevation = input.values[0];
  } else {
    return 0;
  }
  m_frame.origin = plus(m_frame.origin, times(m_elevation, m_frame.zAxis));
  ApplyAndTerminate();
  AdvanceIfRunning();
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Rotate

CCPlaneRotateCmd::CCPlaneRotateCmd(CommandContext *context) : CCPlaneCommand(context, ID_CPLANE_ROTATE) {
  SetStepCount(3);
  SetStep(0, STEP_ROTATE_X, kInvalidValue, "Enter angle to rotate about x axis", TYPED_NUMBER, 1, kClickValueStep,
          false);
  SetStep(1, STEP_ROTATE_Y, kInvalidValue, "Enter angle to rotate about y axis", TYPED_NUMBER, 1, kClickValueStep,
          false);
  SetStep(2, STEP_ROTATE_Z, kInvalidValue, "Enter angle to rotate about z axis", TYPED_NUMBER, 1, kClickValueStep,
          false);
  SetEnd(3);
  ShowStepPrompt();
}

int CCPlaneRotateCmd::OnEvent(int event) {
  CInteractiveCommand::OnEvent(event);
  const int id = m_steps[m_current].id;
  if (id < STEP_ROTATE_X || id > STEP_ROTATE_Z) return 0;
  // Enter leaves m_frame as it is and records nothing for this axis.
  if (event == COMMAND_EVENT_ENTER) {
    Advance();
    return 0;
  }
  if (event != COMMAND_EVENT_TYPED) return 0;
  const TypedInput &input = GetTypedInput();
  if (input.kind != TYPED_NUMBER || input.count < 1) return 0;
  m_angle = input.values[0];
  const double t = m_angle * kDegree;
  // The axis comes from the working frame, so the Y and Z rotations turn about axes already moved
  // by the earlier ones.
  Point3 *axis = id == STEP_ROTATE_X ? &m_frame.xAxis : id == STEP_ROTATE_Y ? &m_frame.yAxis : &m_frame.zAxis;
  normalised(axis);
  // The other two axes turn together and stay perpendicular. From a frame along the world axes, 90
  // about X takes Y to (0, 0, 1) and Z to (0, -1, 0).
  for (Point3 *v : {&m_frame.xAxis, &m_frame.yAxis, &m_frame.zAxis}) {
    if (v != axis) RotateVector(*axis, t, v);
  }
  if (id == STEP_ROTATE_Z) {
    ApplyAndTerminate();
    AdvanceIfRunning();
    return 0;
  }
  // Recorded without terminating, as the steps for the remaining axes still follow.
  RecordPlaneChange();
  Advance();
  return 0;
}

// ---------------------------------------------------------------------------------------------
// To view

CCPlaneToViewCmd::CCPlaneToViewCmd(CommandContext *context) : CCPlaneCommand(context, ID_CPLANE_TO_VIEW) {
  SetStepCount(0);
  SetStep(0, 0, "", "", -1, 1, kClickEndStep, false);
  ShowStepPrompt();
  ModelView *view = context->view;
  if (view == nullptr) {
    End(true);
    return;
  }
  Point3 p1{}, p2{}, p3{};
  // Three view points give the frame: the first is the origin, and the offsets of 0.1 supply the
  // view's horizontal and vertical directions in world space. Their size drops out when the
  // vectors are normalised.
  view->ViewToWorld(0.0, 0.0, &p1);
  view->ViewToWorld(0.1, 0.0, &p2);
  view->ViewToWorld(0.0, 0.1, &p3);
  Point3 x = minus(p2, p1), v = minus(p3, p1);
  Point3 z{}, y{};
  bool ok = normalised(&x) && normalised(&v);
  if (ok) {
    z = cross(x, v);
    ok = normalised(&z);
  }
  if (ok) {
    // Y is rebuilt from Z and X instead of using v, which makes the axes perpendicular even if v
    // is not quite square to x.
    y = cross(z, x);
    ok = normalised(&y);
  }
  if (!ok) {
    End(true);
    return;
  }
  m_frame = {p1, x, y, z};
  ApplyAndTerminate();
  AdvanceIfRunning();
}

// ---------------------------------------------------------------------------------------------
// Three points

CCPlane3PointsCmd::CCPlane3PointsCmd(CommandContext *context) : CCPlaneCommand(context, ID_CPLANE_3_POINTS) {
  SetStepCount(3);
  SetStep(0, STEP_FIRST, kInvalidPoint, "Pick origin point or enter coordinates x, y and z", TYPED_VALUES, 3, 0,
          true);
  SetStep(1, STEP_SECOND, kInvalidPoint, "Pick x axis point or enter coordinates x,y and z", TYPED_VALUES, 3, 0,
          true);
  SetStep(2, STEP_THIRD, kInvalidPoint, "Pick y axis point or enter coordinates x,y and z", TYPED_VALUES, 3, 0, true);
  SetEnd(3);
  ShowStepPrompt();
}

bool CCPlane3PointsCmd::FrameOf3Points(const Point3 &first, const Point3 &second, const Point3 &third,
                                       PlaneFrame *out) {
  Point3 x = minus(second, first);
  if (!normalised(&x)) return false;
  Point3 v = minus(third, first);
  // The result can be ignored: a third point on the first leaves v too short, and the cross
  // product below then fails its own check.
  normalised(&v);
  Point3 z = cross(x, v);
  if (!normalised(&z)) return false;
  // The third point fixes only the side of Y. Points (0, 0, 0), (2, 0, 0) and (1, 3, 0) give X (1,
  // 0, 0), Z (0, 0, 1) and Y (0, 1, 0).
  Point3 y = cross(z, x);
  if (!normalised(&y)) return false;
  *out = {first, x, y, z};
  return true;
}

int CCPlane3PointsCmd::OnEvent(int event) {
  CInteractiveCommand::OnEvent(event);
  const int id = m_steps[m_current].id;
  Point3 p{};
  if (id < STEP_FIRST || id > STEP_THIRD || !takePoint(this, event, &p)) return 0;
  if (id == STEP_FIRST) {
    m_first = p;
    Advance();
    return 0;
  }
  if (id == STEP_SECOND) {
    m_second = p;
    Advance();
    return 0;
  }
  m_third = p;
  PlaneFrame frame{};
  // On refusal the step does not advance and m_first and m_second are kept, so only the third
  // point has to be entered again.
  if (!FrameOf3Points(m_first, m_second, m_third, &frame)) {
    PopPoint();   // the refused point leaves the rubber band
    ShowError();
    return 0;
  }
  m_frame = frame;
  ApplyAndTerminate();
  AdvanceIfRunning();
  return 0;
}

void CCPlane3PointsCmd::BuildFeedback(double, ElemArray *points, PointChainNode *chains) {
  feedbackEmptyChains(chains);
  if (points == nullptr || chains == nullptr || chains->points == nullptr) return;
  const auto *p = static_cast<const Point3 *>(points->data);
  if (points->count == 2) {
    for (int i : {0, 1}) arrayAppendElem(&p[i], chains->points);
  } else if (points->count >= 3) {
    // Draws a closed triangle whose third corner is the newest point: with 5 points the indices
    // are 0, 1, 4, 0.
    for (int i : {0, 1, 2, 0}) arrayAppendElem(&p[i == 2 ? points->count - 1 : i], chains->points);
  }
}

// ---------------------------------------------------------------------------------------------
// Coordinate system from the plane

CCsysFromCPlaneCmd::CCsysFromCPlaneCmd(CommandContext *context) : CCPlaneCommand(context, ID_CSYS_FROM_CPLANE) {
  SetStepCount(1);
  SetStep(0, STEP_CSYS_NAME, kInvalidValue, "Enter name of csys", TYPED_TEXT, 1, kClickValueStep, true);
  SetEnd(1);
  ShowStepPrompt();
}

int CCsysFromCPlaneCmd::OnEvent(int event) {
  CInteractiveCommand::OnEvent(event);
  if (m_steps[m_current].id != STEP_CSYS_NAME || event != COMMAND_EVENT_TYPED) return 0;
  const TypedInput &input = GetTypedInput();
  if (input.kind != TYPED_TEXT || input.count < 1) return 0;
  m_csysName = input.text;
  if (Context()->csys != nullptr && m_pDocumentPlane != nullptr) {
    double frame[12];
    // Saves the plane's live frame, not m_frame. The plane itself is unchanged, so no undo record
    // is made here.
    m_pDocumentPlane->GetFrame(frame);
    Context()->csys->AddFromCPlane(m_csysName.c_str(), Context()->csysColor, frame);
  }
  modelHost()->updateAllViews(0, nullptr);
  Advance();
  return 0;
}

// ---------------------------------------------------------------------------------------------
// By object and by edge

CCPlaneToObjectCmd::CCPlaneToObjectCmd(CommandContext *context) : CCPlaneCommand(context, ID_CPLANE_TO_OBJECT) {
  SetStepCount(1);
  SetStep(0, STEP_PICK, "Invalid object", "Pick planar object ", TYPED_NUMBER, 1, 0, false);
  m_steps[0].objectStep = 1;
  m_steps[0].selectionMode = PICK_ONE;
  m_steps[0].typeFilter = MODEL_TYPE_SURFACE;
  SetEnd(1);
  ShowStepPrompt();
}

// Only the first triangle decides the plane; the rest of the mesh matters just for the extent
// check.
bool CCPlaneToObjectCmd::FrameOfMesh(const Mesh *mesh, PlaneFrame *out) {
  BBox box;
  bsInitBox(&box);
  if (mesh == nullptr || meshGetBox(mesh, &box) != 0 || mesh->triangleCount < 1 || mesh->triangles == nullptr) {
    return false;
  }
  const Point3 diagonal{box.maxX - box.minX, box.maxY - box.minY, box.maxZ - box.minZ};
  // Written as a negated comparison so that a NaN extent is refused too.
  if (!(std::sqrt(dot(diagonal, diagonal)) > kPlaneNullLength)) return false;
  MeshVertex *corners[3] = {nullptr, nullptr, nullptr};
  if (meshGetTriangleCorners(&mesh->triangles[0], corners) != 0 || corners[0] == nullptr) return false;
  Point3 z = mesh->triangles[0].normal;
  if (!normalised(&z)) return false;
  // The mesh gives no X direction, so bsFrameFromZAxis chooses X and Y; the rows of the matrix are
  // read as X, Y and Z.
  Matrix3 axes;
  if (bsFrameFromZAxis(&z, &axes) != 0) return false;
  *out = {corners[0]->position,
          {axes.m[0][0], axes.m[0][1], axes.m[0][2]},
          {axes.m[1][0], axes.m[1][1], axes.m[1][2]},
          {axes.m[2][0], axes.m[2][1], axes.m[2][2]}};
  return true;
}

int CCPlaneToObjectCmd::OnEvent(int event) {
  CInteractiveCommand::OnEvent(event);
  if (m_steps[m_current].id != STEP_PICK || event != COMMAND_EVENT_SELECTION) return 0;
  // The engine record through the object's geometry wrapper: a curve gives no mesh.
  const auto *graphic = dynamic_cast<const MGraphic *>(firstPicked(this));
  const auto *geometry = graphic != nullptr ? dynamic_cast<const CSurfaceGeometry *>(graphic->GetGeometry()) : nullptr;
  m_pMesh = geometry != nullptr ? geometry->GetMesh() : nullptr;
  PlaneFrame frame{};
  if (m_pMesh == nullptr || !FrameOfMesh(m_pMesh, &frame)) {
    ShowError();
    m_steps[m_current].pickBegun = 0;   // the next click starts a new pick
    return 0;
  }
  m_frame = frame;
  ApplyAndTerminate();
  AdvanceIfRunning();
  return 0;
}

CCPlaneXAxisCmd::CCPlaneXAxisCmd(CommandContext *context) : CCPlaneCommand(context, ID_CPLANE_X_AXIS) {
  SetStepCount(1);
  SetStep(0, STEP_PICK, "Invalid selection", "Pick edge as reference X axis", TYPED_NUMBER, 1, 0, false);
  m_steps[0].objectStep = 1;
  m_steps[0].selectionMode = PICK_ONE;
  m_steps[0].typeFilter = MODEL_TYPE_LINE;
  SetEnd(1);
  ShowStepPrompt();
}

// Drops the part of the edge along the normal, keeping Z and the origin. With Z (0, 0, 1), A (3,
// 0, 4) and B (0, 0, 0), the edge is (0.6, 0, 0.8), Y becomes (0, 1, 0) and X (1, 0, 0). The frame
// is written only after every check has passed.
bool CCPlaneXAxisCmd::AlignX(const Point3 &a, const Point3 &b, PlaneFrame *frame) {
  Point3 x = minus(a, b);
  if (!normalised(&x)) return false;
  Point3 y = cross(frame->zAxis, x);
  if (!normalised(&y)) return false;
  x = cross(y, frame->zAxis);
  if (!normalised(&x)) return false;
  frame->xAxis = x;
  frame->yAxis = y;
  return true;
}

int CCPlaneXAxisCmd::OnEvent(int event) {
  CInteractiveCommand::OnEvent(event);
  if (m_steps[m_current].id != STEP_PICK || event != COMMAND_EVENT_SELECTION) return 0;
  const auto *curve = dynamic_cast<const MCurve *>(firstPicked(this));
  const Trace *trace = curve != nullptr ? curve->GetTrace() : nullptr;
  // Working on a copy leaves m_frame intact when the pick is refused.
  PlaneFrame frame = m_frame;
  // The direction comes from the first two trace points alone, so fewer than two cannot give an
  // edge.
  bool ok = trace != nullptr && ringCount(trace) >= 2;
  if (ok) {
    const auto *a = static_cast<const TracePoint *>(ringGetAt(trace, 0));
    const auto *b = static_cast<const TracePoint *>(ringGetAt(trace, 1));
    ok = AlignX({a->x, a->y, a->z}, {b->x, b->y, b->z}, &frame);
  }
  if (!ok) {
    ShowError();
    m_steps[m_current].pickBegun = 0;
    return 0;
  }
  m_frame = frame;
  ApplyAndTerminate();
  AdvanceIfRunning();
  return 0;
}
