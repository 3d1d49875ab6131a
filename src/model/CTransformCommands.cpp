/*
 * Runs the mirror, rotate, scale and move commands on picked or selected objects, and the locate
 * and orient commands on the whole model. An object command opens a dialog sheet or walks through
 * prompt steps in OnEvent; Apply and the last step both store the parameters in the command and
 * call Transform, which works through the hooks of the concrete command. Undo and redo apply the
 * stored parameters again, inverted or not, so these must stay as they were when the command ran.
 * Locate and orient keep a single frame for the same purpose.
 */
#include "model/CTransformCommands.h"

#include <cctype>
#include <cmath>

#include "model/CEditCommands.h"
#include "model/CRubberBand.h"
#include "model/CSelectionMan.h"
#include "model/MDataBase.h"
#include "model/ModelHost.h"

namespace {

// Vectors this short are no direction.
constexpr double kNullLength = 1e-14;
// The views' hint that the whole model moved.
constexpr int kHintModelMoved = 14;

// Step ids.
enum : int {
  // Ids are unique only within one command: 19 is the rotation axis, the second of three points
  // and the object step of scaling. An OnEvent may therefore handle only its own command's steps.
  STEP_MIRROR_OBJECTS = 222,
  STEP_MIRROR_POINT = 223,
  STEP_MIRROR_PLANE = 224,
  STEP_ROTATE_OBJECTS = 17,
  STEP_ROTATE_CENTRE = 18,
  STEP_ROTATE_AXIS = 19,
  STEP_ROTATE_ANGLE = 20,
  STEP_ROTATE3_FIRST = 18,
  STEP_ROTATE3_SECOND = 19,
  STEP_ROTATE3_THIRD = 20,
  STEP_SCALE_OBJECTS = 19,
  // The three factor ids have to stay consecutive, because CScaleCmd::OnEvent turns them into an
  // index by subtracting STEP_SCALE_X.
  STEP_SCALE_X = 20,
  STEP_SCALE_Y = 21,
  STEP_SCALE_Z = 22,
  STEP_MOVE_OBJECTS = 13,
  STEP_MOVE_FROM = 14,
  STEP_MOVE_TO = 15,
  STEP_MOVE_DIRECTION = 16,
};

constexpr const char *kInvalidPoint = "Invalid point";
constexpr const char *kInvalidValue = "Invalid value";
constexpr const char *kInvalidVector = "Invalid vector";
constexpr const char *kAxisEndPrompt = "Pick end point of the rotation axis vector";

// Menu texts of the command ids ("menu text\ncommand-bar name").
const char *menuTextOf(int id) {
  switch (id) {
  case ID_TRANSFORM_MIRROR: return "Mirror Selection\nMirror";
  case ID_TRANSFORM_ROTATE: return "Rotate Selection\nRotate";
  case ID_TRANSFORM_ROTATE_3_POINTS: return "Rotate Selection by 3 Points\n3Pt Rotate";
  case ID_TRANSFORM_SCALE: return "Scale Selection\nScale";
  case ID_TRANSFORM_MOVE: return "Move Selection\nMove";
  case ID_TRANSFORM_LOCATE: return "Locate all Geometry\nLocate Geometry";
  case ID_TRANSFORM_ORIENT: return "Orient all Geometry in part\nOrient Geometry";
  default: return "";
  }
}

// The text from the context's resources wins; the built-in text serves when there is no resource
// function or it returns an empty string.
std::string menuText(const CommandContext *context, int id) {
  std::string text = context->resourceString ? context->resourceString(id) : std::string();
  return text.empty() ? menuTextOf(id) : text;
}

// Takes the part before the line break: "Move Selection\nMove" gives "Move Selection". Without a
// break find returns npos and the whole text is kept.
std::string captionOf(const std::string &menu) { return menu.substr(0, menu.find('\n')); }

Point3 minus(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 times(double s, const Point3 &v) { return {s * v.x, s * v.y, s * v.z}; }
Point3 cross(const Point3 &a, const Point3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A vector too short to have a direction is refused and left unchanged, which also keeps the
// division away from zero. (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
bool normalised(Point3 *v) {
  const double l = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
  if (l <= kNullLength) return false;
  *v = times(1.0 / l, *v);
  return true;
}

// Null stands for "no points yet", so callers may read the element at count - 1 once the result is
// not null.
const Point3 *stacked(const ElemArray *points) {
  return points != nullptr && points->count > 0 ? static_cast<const Point3 *>(points->data) : nullptr;
}
void appendChain(PointChainNode *chain, std::initializer_list<Point3> points) {
  if (chain == nullptr || chain->points == nullptr) return;
  for (const Point3 &p : points) arrayAppendElem(&p, chain->points);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The common part of the object transforms

CObjectTransformCmd::CObjectTransformCmd(CommandContext *context, int commandId, TransformPages *pages)
    : CInteractiveCommand(context, commandId), m_pages(pages) {
  SetUndoable(true);
  ClearAllLists();
  // The built-in menu text names the command only when the base class has not found a name.
  if (m_name.empty()) m_name = commandNameOf(menuTextOf(commandId));
}

// True means the sheet has taken over and the constructor must not set up steps; the step count is
// 0 so that no prompts run beside the sheet. False means the command is to be driven by steps.
bool CObjectTransformCmd::OpenDialog(int helpId) {
  if (m_pages == nullptr || !m_pages->UseDialogs()) return false;
  SetStepCount(0);
  m_pages->OpenSheet(this, m_commandId, captionOf(menuText(Context(), m_commandId)), helpId);
  return true;
}

void CObjectTransformCmd::SetStep(int index, int id, const char *label, const char *prompt, int inputKind,
                                  int valueCount) {
  CInputStep &step = m_steps[index];
  step.id = id;
  step.label = label;
  step.prompt = prompt;
  step.inputKind = inputKind;
  step.valueCount = valueCount;
  step.clickHandling = inputKind == TYPED_VALUES ? 0 : kClickValueStep;
}

// Needs the steps to be set up already, as it shows the first prompt. With an existing selection
// the object step is passed and m_picked stays null, which Transform reads as "use the selection".
void CObjectTransformCmd::SkipObjectStepWhenSelected() {
  ShowStepPrompt();
  if (editHasSelection(Context())) Advance();
}

// Takes the picked objects only on a selection event. An empty pick shows the step's error and
// stays on the step; otherwise the command moves on itself, so callers need not call Advance.
bool CObjectTransformCmd::TakePickedObjects(int event) {
  if (event != COMMAND_EVENT_SELECTION) return false;
  m_picked = Context()->selection != nullptr ? Context()->selection->GetPickedObjects() : nullptr;
  if (!m_picked || m_picked->empty()) {
    ShowError();
    m_steps[m_current].pickBegun = 0;   // the next click starts a new pick
    return false;
  }
  NextStep(true);
  return true;
}

// Accepts a click or at least three typed numbers; further numbers are ignored. When it returns
// false *out is unchanged, so a member passed in keeps its value.
bool CObjectTransformCmd::TakePoint(int event, Point3 *out) {
  if (event == COMMAND_EVENT_POINT) {
    *out = m_lastPick;
    return true;
  }
  if (event != COMMAND_EVENT_TYPED) return false;
  const TypedInput &input = GetTypedInput();
  if (input.kind != TYPED_VALUES || input.count < 3) return false;
  *out = {input.values[0], input.values[1], input.values[2]};
  return true;
}

bool CObjectTransformCmd::TakeNumber(int event, double *out) {
  if (event != COMMAND_EVENT_TYPED) return false;
  const TypedInput &input = GetTypedInput();
  if (input.kind != TYPED_NUMBER || input.count < 1) return false;
  *out = input.values[0];
  return true;
}

// A null `objects` means the current selection, while an empty list means there is nothing to do
// and ends the command. Fewer than one copy changes the objects in place; otherwise the originals
// stay and only the copies are recorded. False tells the caller that the command has ended without
// a change.
bool CObjectTransformCmd::Transform(const ObjectList *objects, int copies) {
  MDataBase *db = Context()->db;
  if (db == nullptr || (objects != nullptr ? objects->empty() : !editHasSelection(Context()))) {
    End(true);
    return false;
  }
  if (copies < 1) {
    // The objects are noted as changed before they are transformed, because Undo and Redo work on
    // this list in the record.
    m_changed = objects != nullptr ? *objects : editSelectedObjects(Context());
    HighlightChanges();
    m_changedCurves.clear();
    m_changedSurfaces.clear();
    if (objects != nullptr) {
      ApplyToList(*objects, false);
    } else {
      ApplyToSelection();
    }
  } else {
    ObjectList made, curves, surfaces;
    // Counting starts at 1 since each copy is made from the originals with i times the step: an
    // angle of 30 degrees and three copies gives 30, 60 and 90 degrees. Starting at 0 would put
    // the first copy on top of its original.
    for (int i = 1; i <= copies; ++i) {
      if (objects != nullptr) {
        CopyList(*objects, i, &made);
      } else {
        // Selection copies arrive already split into curves and surfaces and are added in each
        // pass, so both lists are emptied for the next one. Copies from a list are collected in
        // `made` and sorted once after the loop.
        CopySelection(i, &curves, &surfaces);
        MDataBase::AppendObjects(m_addedCurves, curves);
        MDataBase::AppendObjects(m_addedSurfaces, surfaces);
        curves.clear();
        surfaces.clear();
      }
    }
    ObjectList madeCurves, madeSurfaces;
    MDataBase::SortByType(made, &madeCurves, &madeSurfaces);
    MDataBase::AppendObjects(m_addedCurves, madeCurves);
    MDataBase::AppendObjects(m_addedSurfaces, madeSurfaces);
  }
  FinishWithOperations(true);
  return true;
}

void CObjectTransformCmd::Undo() { RedoOrUndo(true); }
void CObjectTransformCmd::Redo() { RedoOrUndo(false); }

// Transforms the recorded objects again with the command's own parameters, then leaves the record
// keeping to the base class. After a run that made copies the changed list has no entries, so the
// transform has nothing to act on.
void CObjectTransformCmd::RedoOrUndo(bool inverse) {
  if (CUndoRecord *record = GetFirstRecord()) {
    // The list is copied so that it does not depend on the record while the object lists are
    // filled and cleared below.
    const ObjectList changed = record->m_changed;
    MDataBase::EraseList(changed, 0);
    ApplyToList(changed, inverse);
    MDataBase::SortByType(changed, &m_changedCurves, &m_changedSurfaces);
    UpdateHighlight();
    ClearObjectLists();
  }
  if (inverse) {
    CInteractiveCommand::Undo();
  } else {
    CInteractiveCommand::Redo();
  }
}

// ---------------------------------------------------------------------------------------------
// Mirror

CMirrorCmd::CMirrorCmd(CommandContext *context, int commandId, TransformPages *pages)
    : CObjectTransformCmd(context, commandId, pages) {
  if (OpenDialog(HELP_MIRROR_PAGE)) return;
  SetStepCount(3);
  editSetObjectStep(&m_steps[0], STEP_MIRROR_OBJECTS, kInvalidSelectionLabel, kSelectObjectsPrompt);
  SetStep(1, STEP_MIRROR_POINT, kInvalidPoint, "Pick mirror point or enter the coordinates x, y and z", TYPED_VALUES,
          3);
  SetStep(2, STEP_MIRROR_PLANE, kInvalidValue, "Enter Mirror Plane (XY, YZ or ZX)", TYPED_TEXT, 1);
  // The end step sits at the index just past the counted steps, so the count and this index have
  // to change together.
  editSetEndStep(&m_steps[3]);
  SkipObjectStepWhenSelected();
}

// Only the first two letters count, in either order and case: "yx plane" becomes "YX" and gives
// MIRROR_XY. Shorter or other text gives -1.
int CMirrorCmd::PlaneOfText(const std::string &text) {
  std::string upper = text.substr(0, 2);
  // toupper is undefined for negative values other than EOF, hence the cast for characters above
  // 127.
  for (char &c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (upper == "XY" || upper == "YX") return MIRROR_XY;
  if (upper == "ZX" || upper == "XZ") return MIRROR_ZX;
  if (upper == "YZ" || upper == "ZY") return MIRROR_YZ;
  return -1;
}

bool CMirrorCmd::Apply(const ObjectList *objects, const Point3 *point, int plane, int copy) {
  // The range test relies on MIRROR_XY being the lowest and MIRROR_YZ the highest plane value.
  if (point == nullptr || plane < MIRROR_XY || plane > MIRROR_YZ) return false;
  m_point = *point;
  m_plane = plane;
  // Any nonzero request makes one copy, since mirroring the originals again would give the same
  // result.
  m_copy = copy != 0 ? 1 : 0;
  return Transform(objects, m_copy);
}

int CMirrorCmd::OnEvent(int event) {
  CInteractiveCommand::OnEvent(event);
  switch (m_steps[m_current].id) {
  case STEP_MIRROR_OBJECTS: TakePickedObjects(event); break;
  case STEP_MIRROR_POINT:
    if (TakePoint(event, &m_point)) Advance();
    break;
  case STEP_MIRROR_PLANE: {
    if (event != COMMAND_EVENT_TYPED) break;
    const TypedInput &input = GetTypedInput();
    if (input.kind != TYPED_TEXT) break;
    const int plane = PlaneOfText(input.text);
    // Unreadable text leaves the command on this step, so the plane can be entered again.
    if (plane < 0) {
      ShowError();
      break;
    }
    m_plane = plane;
    m_copy = 0;
    // Transform may already have finished the command, so Advance is called only while it is still
    // running. When Transform returns false it has ended the command itself.
    if (Transform(m_picked.get(), 0) && m_state != COMMAND_STATE_FINISHED) Advance();
    break;
  }
  default: break;
  }
  return 0;
}

// The direction does not matter, as a reflection is its own inverse: mirrored at x = 1, 3 becomes
// -1 and -1 becomes 3 again.
void CMirrorCmd::ApplyToList(const ObjectList &list, bool /*inverse*/) { MDataBase::MirrorList(list, &m_point, m_plane); }
void CMirrorCmd::CopyList(const ObjectList &list, int /*i*/, ObjectList *out) {
  MDataBase::CopyMirrorList(list, &m_point, m_plane, out);
}
void CMirrorCmd::CopySelection(int /*i*/, ObjectList *curves, ObjectList *surfaces) {
  Context()->db->CopyMirrorObjects(MODEL_SCOPE_SELECTION | MODEL_KIND_CURVES | MODEL_KIND_SURFACES, &m_point, m_plane,
                                   curves, surfaces);
}
void CMirrorCmd::ApplyToSelection() {
  Context()->db->MirrorObjects(MODEL_SCOPE_SELECTION | MODEL_KIND_CURVES | MODEL_KIND_SURFACES, &m_point, m_plane);
}

// ---------------------------------------------------------------------------------------------
// Rotate

CRotateCmd::CRotateCmd(CommandContext *context, int commandId, TransformPages *pages)
    : CObjectTransformCmd(context, commandId, pages) {
  // CRotate3PointCmd derives from this class and sets its own steps after this constructor, so its
  // command id returns before the sheet or the steps of the plain rotation are set up.
  if (commandId == ID_TRANSFORM_ROTATE_3_POINTS || OpenDialog(HELP_ROTATE_PAGE)) return;
  SetStepCount(4);
  editSetObjectStep(&m_steps[0], STEP_ROTATE_OBJECTS, kInvalidSelectionLabel, kSelectObjectsPrompt);
  SetStep(1, STEP_ROTATE_CENTRE, kInvalidPoint, "Pick rotation center point", TYPED_VALUES, 3);
  SetStep(2, STEP_ROTATE_AXIS, kInvalidVector, "Pick start point of rotation axis vector", TYPED_VALUES, 3);
  SetStep(3, STEP_ROTATE_ANGLE, kInvalidValue, "Enter the angle of rotation", TYPED_NUMBER, 1);
  editSetEndStep(&m_steps[4]);
  m_axisStart = 1;
  SkipObjectStepWhenSelected();
}

bool CRotateCmd::Apply(const ObjectList *objects, const Point3 *centre, const Point3 *axis, double angle,
                       int copies) {
  if (centre == nullptr || axis == nullptr) return false;
  // Works on a copy, so the caller's axis stays as given. A null axis is refused before any member
  // changes, and the earlier parameters remain.
  Point3 unit = *axis;
  if (!normalised(&unit)) return false;
  m_centre = *centre;
  m_axis = unit;
  m_angle = angle;
  m_copies = copies;
  return Transform(objects, copies);
}

int CRotateCmd::OnEvent(int event) {
  CInteractiveCommand::OnEvent(event);
  Point3 p{};
  double value = 0.0;
  switch (m_steps[m_current].id) {
  case STEP_ROTATE_OBJECTS: TakePickedObjects(event); break;
  case STEP_ROTATE_CENTRE:
    if (TakePoint(event, &m_centre)) Advance();
    break;
  case STEP_ROTATE_AXIS:
    if (!TakePoint(event, &p)) break;
    // One step takes two points. The first pick is stored as the start, clears the flag and
    // changes the prompt without advancing; the second pick forms the axis. If both coincide,
    // m_start is kept and only the end point has to be given again.
    if (m_axisStart != 0) {
      m_start = p;
      m_axisStart = 0;
      m_steps[m_current].prompt = kAxisEndPrompt;
      ShowStepPrompt();
      break;
    }
    p = minus(p, m_start);
    if (!normalised(&p)) {
      ShowError();   // the end point is asked again
      break;
    }
    m_axis = p;
    Advance();
    break;
  case STEP_ROTATE_ANGLE:
    if (!TakeNumber(event, &value)) break;
    // Typed angles are in degrees and converted here. Apply stores its angle as given, so its
    // caller has to convert.
    m_angle = value * kTransformDegree;
    m_copies = 0;
    if (Transform(m_picked.get(), 0) && m_state != COMMAND_STATE_FINISHED) Advance();
    break;
  default: break;
  }
  return 0;
}

void CRotateCmd::ApplyToList(const ObjectList &list, bool inverse) {
  // Turning by the negative angle about the same centre and axis takes the objects back.
  MDataBase::RotateList(list, &m_centre, &m_axis, inverse ? -m_angle : m_angle);
}
void CRotateCmd::CopyList(const ObjectList &list, int i, ObjectList *out) {
  MDataBase::CopyRotateList(list, &m_centre, &m_axis, i * m_angle, out);
}
void CRotateCmd::CopySelection(int i, ObjectList *curves, ObjectList *surfaces) {
  Context()->db->CopyRotateObjects(MODEL_SCOPE_SELECTION | MODEL_KIND_CURVES | MODEL_KIND_SURFACES, &m_centre,
                                   &m_axis, i * m_angle, curves, surfaces);
}
void CRotateCmd::ApplyToSelection() {
  Context()->db->RotateObjects(MODEL_SCOPE_SELECTION | MODEL_KIND_CURVES | MODEL_KIND_SURFACES, &m_centre, &m_axis,
                               m_angle);
}

// ---------------------------------------------------------------------------------------------
// Rotate by three points

CRotate3PointCmd::CRotate3PointCmd(CommandContext *context, int commandId) : CRotateCmd(context, commandId, nullptr) {
  SetStepCount(4);
  editSetObjectStep(&m_steps[0], STEP_ROTATE_OBJECTS, kInvalidSelectionLabel, kSelectObjectsPrompt);
  SetStep(1, STEP_ROTATE3_FIRST, kInvalidPoint, "Pick first point or enter coordinates x,y and z", TYPED_VALUES, 3);
  SetStep(2, STEP_ROTATE3_SECOND, kInvalidPoint, "Pick second point or enter coordinates x, y and z", TYPED_VALUES,
          3);
  SetStep(3, STEP_ROTATE3_THIRD, kInvalidPoint, "Pick third point or enter coordinates x,y and z", TYPED_VALUES, 3);
  editSetEndStep(&m_steps[4]);
  m_earlyFeedback = 1;
  SkipObjectStepWhenSelected();
}

// Finds the turn about `first` that brings the direction to `second` onto the direction to
// `third`. For (0,0,0), (2,0,0) and (0,5,0) the directions are x and y, the axis is z and the turn
// is a quarter; the distances 2 and 5 play no part.
bool CRotate3PointCmd::RotationOf(const Point3 &first, const Point3 &second, const Point3 &third, Point3 *axis,
                                  double *angle) {
  Point3 u = minus(second, first);
  if (!normalised(&u)) return false;
  Point3 v = minus(third, first);
  // The result can be ignored: if the third point equals the first, v stays practically zero, the
  // cross product does too, and the test of n refuses it. Points on one line fail there as well,
  // because they determine no axis.
  normalised(&v);
  Point3 n = cross(u, v);
  if (!normalised(&n)) return false;
  if (bsAngleBetweenVectors(&u, &v, &n, angle) != 0) return false;
  *axis = n;
  return true;
}

int CRotate3PointCmd::OnEvent(int event) {
  // Calls the interactive base directly and not CRotateCmd::OnEvent, whose ids 18 to 20 stand for
  // centre, axis and angle and would take these points for something else.
  CInteractiveCommand::OnEvent(event);
  switch (m_steps[m_current].id) {
  case STEP_ROTATE_OBJECTS: TakePickedObjects(event); break;
  case STEP_ROTATE3_FIRST:
    if (TakePoint(event, &m_first)) Advance();
    break;
  case STEP_ROTATE3_SECOND:
    if (TakePoint(event, &m_second)) Advance();
    break;
  case STEP_ROTATE3_THIRD:
    if (!TakePoint(event, &m_third)) break;
    if (!RotationOf(m_first, m_second, m_third, &m_axis, &m_angle)) {
      ShowError();
      break;
    }
    // The first point becomes the centre, so it stays in place while the objects turn around it.
    m_centre = m_first;
    m_copies = 0;
    if (Transform(m_picked.get(), 0) && m_state != COMMAND_STATE_FINISHED) Advance();
    break;
  default: break;
  }
  return 0;
}

// The cursor is the last stacked point.
void CRotate3PointCmd::BuildFeedback(double, ElemArray *points, PointChainNode *chains) {
  // The chains are emptied before the early return, so a line from the previous call does not
  // remain when there is no cursor point.
  feedbackEmptyChains(chains);
  const Point3 *p = stacked(points);
  if (p == nullptr) return;
  const Point3 cursor = p[points->count - 1];
  // While the second point is sought a line runs from the first point to the cursor; for the third
  // point the triangle is closed by repeating the first point.
  if (m_steps[m_current].id == STEP_ROTATE3_SECOND) appendChain(chains, {m_first, cursor});
  if (m_steps[m_current].id == STEP_ROTATE3_THIRD) appendChain(chains, {m_first, m_second, cursor, m_first});
}

// ---------------------------------------------------------------------------------------------
// Scale

CScaleCmd::CScaleCmd(CommandContext *context, int commandId, TransformPages *pages)
    : CObjectTransformCmd(context, commandId, pages) {
  if (OpenDialog(HELP_SCALE_PAGE)) return;
  SetStepCount(4);
  editSetObjectStep(&m_steps[0], STEP_SCALE_OBJECTS, kInvalidSelectionLabel, kSelectObjectsPrompt);
  SetStep(1, STEP_SCALE_X, kInvalidValue, "Enter X scale factor", TYPED_NUMBER, 1);
  SetStep(2, STEP_SCALE_Y, kInvalidValue, "Enter Y scale factor", TYPED_NUMBER, 1);
  SetStep(3, STEP_SCALE_Z, kInvalidValue, "Enter Z scale factor", TYPED_NUMBER, 1);
  editSetEndStep(&m_steps[4]);
  SkipObjectStepWhenSelected();
}

bool CScaleCmd::Apply(const ObjectList *objects, double sx, double sy, double sz) {
  for (double f : {sx, sy, sz}) {
    // Small factors are refused because undo divides by them. Written as a negated >=, the test
    // also catches NaN, for which every comparison is false. Negative factors pass if they are
    // large enough.
    if (!(std::fabs(f) >= kTransformMinScale)) return false;
  }
  m_factors[0] = sx;
  m_factors[1] = sy;
  m_factors[2] = sz;
  return Transform(objects, 0);
}

int CScaleCmd::OnEvent(int event) {
  CInteractiveCommand::OnEvent(event);
  const int id = m_steps[m_current].id;
  if (id == STEP_SCALE_OBJECTS) {
    TakePickedObjects(event);
    return 0;
  }
  double value = 0.0;
  if (id < STEP_SCALE_X || id > STEP_SCALE_Z || !TakeNumber(event, &value)) return 0;
  if (!(std::fabs(value) >= kTransformMinScale)) {
    ShowError();
    return 0;
  }
  // STEP_SCALE_Y is 21 and STEP_SCALE_X is 20, so the Y factor lands at index 1.
  m_factors[id - STEP_SCALE_X] = value;
  if (id != STEP_SCALE_Z) {
    Advance();
  } else if (Transform(m_picked.get(), 0) && m_state != COMMAND_STATE_FINISHED) {
    Advance();
  }
  return 0;
}

void CScaleCmd::ApplyToList(const ObjectList &list, bool inverse) {
  if (inverse) {
    // Undo scales by the reciprocals: 2 is taken back by 0.5.
    MDataBase::ScaleList(list, 1.0 / m_factors[0], 1.0 / m_factors[1], 1.0 / m_factors[2]);
  } else {
    MDataBase::ScaleList(list, m_factors[0], m_factors[1], m_factors[2]);
  }
}
void CScaleCmd::ApplyToSelection() {
  Context()->db->ScaleObjects(MODEL_SCOPE_SELECTION | MODEL_KIND_CURVES | MODEL_KIND_SURFACES, m_factors[0],
                              m_factors[1], m_factors[2]);
}

// ---------------------------------------------------------------------------------------------
// Move

CMoveCmd::CMoveCmd(CommandContext *context, int commandId, TransformPages *pages)
    : CObjectTransformCmd(context, commandId, pages) {
  if (OpenDialog(HELP_MOVE_PAGE)) return;
  SetStepCount(4);
  editSetObjectStep(&m_steps[0], STEP_MOVE_OBJECTS, kInvalidSelectionLabel, kSelectObjectsPrompt);
  SetStep(1, STEP_MOVE_FROM, kInvalidPoint, "Pick from point or enter coordinates x,y and z", TYPED_VALUES, 3);
  SetStep(2, STEP_MOVE_TO, kInvalidPoint, "Pick to point or enter coordinates x,y and z", TYPED_VALUES, 3);
  SetStep(3, STEP_MOVE_DIRECTION, kInvalidVector, "Enter principal direction to move along [ X, Y or Z]", TYPED_TEXT,
          1);
  editSetEndStep(&m_steps[4]);
  m_earlyFeedback = 1;
  SkipObjectStepWhenSelected();
}

bool CMoveCmd::Apply(const ObjectList *objects, const Point3 *vector, int copies) {
  if (vector == nullptr) return false;
  m_vector = *vector;
  m_copies = copies;
  return Transform(objects, copies);
}

int CMoveCmd::OnEvent(int event) {
  CInteractiveCommand::OnEvent(event);
  switch (m_steps[m_current].id) {
  case STEP_MOVE_OBJECTS: TakePickedObjects(event); break;
  case STEP_MOVE_FROM:
    if (TakePoint(event, &m_from)) Advance();
    break;
  case STEP_MOVE_TO:
    if (!TakePoint(event, &m_to)) break;
    // From (1, 2, 3) to (4, 6, 3) the vector is (3, 4, 0). The next step may still cut it down to
    // one axis.
    m_vector = minus(m_to, m_from);
    Advance();
    break;
  case STEP_MOVE_DIRECTION: {
    // A typed X, Y or Z keeps only that component: (3, 4, 0) with "y" becomes (0, 4, 0). Empty
    // text, or an event other than typed input, moves along the whole vector. Other letters show
    // the error and keep the step.
    if (event == COMMAND_EVENT_TYPED) {
      const TypedInput &input = GetTypedInput();
      if (input.kind != TYPED_TEXT) break;
      const char first = input.text.empty() ? '\0' : char(std::toupper(static_cast<unsigned char>(input.text[0])));
      if (first == 'X') {
        m_vector = {m_vector.x, 0, 0};
      } else if (first == 'Y') {
        m_vector = {0, m_vector.y, 0};
      } else if (first == 'Z') {
        m_vector = {0, 0, m_vector.z};
      } else if (first != '\0') {
        ShowError();
        break;
      }
    }
    m_copies = 0;
    if (Transform(m_picked.get(), 0) && m_state != COMMAND_STATE_FINISHED) Advance();
    break;
  }
  default: break;
  }
  return 0;
}

void CMoveCmd::BuildFeedback(double, ElemArray *points, PointChainNode *chains) {
  feedbackEmptyChains(chains);
  const Point3 *p = stacked(points);
  // The rubber line from the start point to the cursor is drawn only while the target point is
  // being sought.
  if (p != nullptr && m_steps[m_current].id == STEP_MOVE_TO) appendChain(chains, {m_from, p[points->count - 1]});
}

void CMoveCmd::ApplyToList(const ObjectList &list, bool inverse) {
  // Undo moves by the opposite vector; m_vector itself is not changed, so a later redo still finds
  // it.
  const Point3 v = inverse ? times(-1.0, m_vector) : m_vector;
  MDataBase::TranslateList(list, &v);
}
void CMoveCmd::CopyList(const ObjectList &list, int i, ObjectList *out) {
  // Copy i lies i vectors from the original: with (10, 0, 0) the copies stand at 10, 20 and 30.
  const Point3 v = times(i, m_vector);
  MDataBase::CopyTranslateList(list, &v, out);
}
void CMoveCmd::CopySelection(int i, ObjectList *curves, ObjectList *surfaces) {
  const Point3 v = times(i, m_vector);
  Context()->db->CopyTranslateObjects(MODEL_SCOPE_SELECTION | MODEL_KIND_CURVES | MODEL_KIND_SURFACES, &v, curves,
                                      surfaces);
}
void CMoveCmd::ApplyToSelection() {
  Context()->db->TranslateObjects(MODEL_SCOPE_SELECTION | MODEL_KIND_CURVES | MODEL_KIND_SURFACES, &m_vector);
}

// ---------------------------------------------------------------------------------------------
// Locate and orient

CLocateGeometryCmd::CLocateGeometryCmd(CommandContext *context, int commandId, TransformPages *pages)
    : CInteractiveCommand(context, commandId), m_pages(pages) {
  SetUndoable(true);
  ClearAllLists();
  if (m_name.empty()) m_name = commandNameOf(menuTextOf(commandId));
  // COrientGeometryCmd runs through this constructor too and makes its own check afterwards.
  // Leaving here for its id keeps the message about a missing part from appearing twice.
  if (commandId != ID_TRANSFORM_LOCATE || !CheckPart()) return;
  if (m_pages != nullptr) {
    m_pages->OpenSheet(this, commandId, captionOf(menuText(context, commandId)), HELP_LOCATE_PAGE);
  }
}

// An empty model ends the command after a message, so callers must return at once when this gives
// false.
bool CLocateGeometryCmd::CheckPart() {
  const MDataBase *db = Context()->db;
  if (db != nullptr && db->GetObjectCount() > 0) return true;
  modelHost()->messageBox(kNoActivePartText, MODEL_BOX_OK, MODEL_ICON_NONE);
  End(true);
  return false;
}

void CLocateGeometryCmd::TransformModel() {
  MDataBase *db = Context()->db;
  // 0 applies the frame and 1, used in Undo, takes it back. m_frame has to be set before this call
  // and kept for undo and redo.
  db->TransformObjects(MODEL_ALL_OBJECTS, 0, &m_frame);
  modelHost()->updateAllViews(kHintModelMoved, nullptr);
  // One changed object, so that the record is not empty.
  for (const CModelObjectList *list : {&db->m_curves, &db->m_surfaces}) {
    for (MObject *object : list->Items()) {
      // Objects in the trash are passed over. Which of the others is recorded makes no difference,
      // because Undo and Redo here transform the whole model and not the recorded list.
      if (object->m_listState == MODEL_LIST_TRASH) continue;
      m_changed = {object};
      return;
    }
  }
}

void CLocateGeometryCmd::Apply(double x, double y, double z) {
  if (Context()->db == nullptr) return;
  // The axes of the frame are the standard ones, so the frame differs from the model's own only by
  // its origin (x, y, z) and nothing is turned.
  m_frame = {{x, y, z}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  TransformModel();
  FinishWithOperations(true);
}

void CLocateGeometryCmd::Undo() {
  // The geometry is moved back with the stored frame before the base class handles the record;
  // Redo follows the same order.
  if (Context()->db != nullptr) Context()->db->TransformObjects(MODEL_ALL_OBJECTS, 1, &m_frame);
  modelHost()->updateAllViews(0, nullptr);
  CInteractiveCommand::Undo();
}

void CLocateGeometryCmd::Redo() {
  if (Context()->db != nullptr) Context()->db->TransformObjects(MODEL_ALL_OBJECTS, 0, &m_frame);
  modelHost()->updateAllViews(0, nullptr);
  CInteractiveCommand::Redo();
}

COrientGeometryCmd::COrientGeometryCmd(CommandContext *context, int commandId, TransformPages *pages)
    : CLocateGeometryCmd(context, commandId, pages) {
  if (!CheckPart()) return;
  PlaneFrame frame{};
  // The sheet delivers its frame before it returns, so the whole command runs inside this
  // constructor. Without pages, or when the sheet gives no frame, the command ends with the model
  // unchanged.
  if (m_pages == nullptr ||
      !m_pages->RunOrientSheet(captionOf(menuText(context, commandId)), HELP_ORIENT_PAGE, &frame)) {
    End(true);
    return;
  }
  m_frame = frame;
  TransformModel();
  Commit();
}
