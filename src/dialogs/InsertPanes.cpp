/*
 * Keeps one table that ties each insert kind to its boxes, spins and radio buttons, and runs every
 * pane operation from it. A caller looks up the spec by kind; each box names an InsertField, and
 * InsertPaneValue turns that into a pointer into the TurnTool record, so reading, spinning,
 * showing and recording share the same loops. The pane record is the only changing state and
 * belongs to the caller. The lead angle is derived from the relief and tip angles, so it has to be
 * recomputed after either of them changes.
 */
#include "dialogs/InsertPanes.h"

#include <cstdio>
#include <cstring>

#include "app/ParamPageModel.h"
#include "dialogs/CreateSelectTurnToolModel.h"
#include "dialogs/ToolListHelpers.h"
#include "dialogs/TurnParamsPages.h"

namespace {

using F = InsertField;

// The ids are placeholders: orientationRadios supplies the real ones, because each pane numbers
// its buttons differently.
const InsertPaneRadio kOrientations[4] = {
    {0, "OD Forward", 0}, {0, "OD Backward", 1}, {0, "ID Forward", 2}, {0, "ID Backward", 3}};

// Numbers the four buttons consecutively from the first id: 1049 gives 1049 to 1052 with codes 0
// to 3.
std::vector<InsertPaneRadio> orientationRadios(int first) {
  std::vector<InsertPaneRadio> radios;
  for (int i = 0; i < 4; ++i) radios.push_back({first + i, kOrientations[i].label, kOrientations[i].code});
  return radios;
}

std::vector<InsertPaneRadio> programPointRadios(int first) {
  return {{first, "Left", 0}, {first + 1, "Center", 1}, {first + 2, "Right", 2}};
}

// Shared by the GROOVE_ROUND and GROOVE_RADIUS panes, whose boxes differ only in the spin of the
// total width (1859 and 1861).
std::vector<InsertPaneBox> grooveRadiusBoxes(int widthSpin) {
  return {{1443, 1337, "Total Length", F::Length}, {1444, 1338, "Length", F::TipLength},
          {1445, 1339, "Tip Radius", F::TipRadius}, {1440, widthSpin, "Total Width", F::Width},
          {1441, 1335, "Thickness", F::Thickness},  {1442, 1336, "Width", F::TipWidth}};
}

// Built on the first call and not changed afterwards, so pointers to its specs and boxes stay
// valid. Box and spin ids repeat between panes (1440 is in many), so an id has a meaning only
// together with the kind. A spin of 0 marks a box that is neither read nor spun, such as a lead
// angle or the triangle's nose angle.
const std::vector<InsertPaneSpec> &specs() {
  static const std::vector<InsertPaneSpec> all = {
      {TURN_INSERT_DIAMOND, 1382, 1023,
       {{1789, 1790, "Inscribed Circle", F::InscribedCircle}, {1787, 1788, "Tip Radius", F::TipRadius},
        {1791, 1792, "Thickness", F::Thickness}, {1878, 1879, "Tip Angle", F::TipAngle},
        {1440, 2118, "Relief Angle", F::ReliefAngle}, {1048, 0, "Lead Angle", F::LeadAngle}},
       "Orientation", true, orientationRadios(1049)},
      {TURN_INSERT_TRIANGULAR, 1387, 1831,
       {{1910, 0, "Nose Angle", F::TipAngle}, {1440, 1834, "Inscribed Circle", F::InscribedCircle},
        {1832, 1335, "Tip Radius", F::TipRadius}, {1833, 1336, "Thickness", F::Thickness},
        {1053, 2120, "Relief Angle", F::ReliefAngle}, {2119, 0, "Lead Angle", F::LeadAngle}},
       "Orientation", true, orientationRadios(2121)},
      {TURN_INSERT_CIRCULAR, 1386, 1830,
       {{1828, 1829, "Radius", F::TipRadius}, {1826, 1827, "Thickness", F::Thickness}},
       nullptr, false, {}},
      {TURN_INSERT_TRIGON, 1388, 1835,
       {{1880, 1881, "Nose Angle", F::TipAngle}, {1440, 1836, "Inscribed Circle", F::InscribedCircle},
        {1442, 1335, "Tip Radius", F::TipRadius}, {1441, 1336, "Thickness", F::Thickness},
        {2125, 2126, "Relief Angle", F::ReliefAngle}, {2127, 0, "Lead Angle", F::LeadAngle}},
       "Orientation", true, orientationRadios(2128)},
      {TURN_INSERT_PARALLELOGRAM, 1391, 1841,
       {{1442, 1335, "Length", F::Length}, {1882, 1883, "Tip Angle", F::TipAngle},
        {1443, 1336, "Tip Radius", F::TipRadius}, {1440, 1842, "Width", F::Width},
        {1441, 1337, "Thickness", F::Thickness}, {2134, 2135, "Relief Angle", F::ReliefAngle},
        {2136, 0, "Lead Angle", F::LeadAngle}},
       "Orientation", true, orientationRadios(2137)},
      {TURN_INSERT_GROOVE, 1383, 1023,
       {{1807, 1805, "Total Length", F::Length}, {1806, 1803, "Length", F::TipLength},
        {1797, 1801, "Tip Radius", F::TipRadius}, {1794, 1804, "Total Width", F::Width},
        {1799, 1800, "Thickness", F::Thickness}, {1440, 1802, "Width", F::TipWidth}},
       "Program Point ", false, programPointRadios(1048)},
      {TURN_INSERT_GROOVE_CHAMFER, 1397, 1854,
       {{1445, 1339, "Total Length", F::Length}, {1443, 1337, "Length", F::TipLength},
        {1446, 1340, "Chamfer", F::Chamfer}, {1442, 1336, "Tip Radius", F::TipRadius},
        {1440, 1855, "Total Width", F::Width}, {1441, 1335, "Thickness", F::Thickness},
        {1444, 1338, "Width", F::TipWidth}},
       nullptr, false, {}},
      {TURN_INSERT_GROOVE_ROUND, 1399, 1858, grooveRadiusBoxes(1859), nullptr, false, {}},
      {TURN_INSERT_THREAD, 1396, 1851,
       {{1443, 1337, "Length", F::Length}, {1440, 1852, "Nose Angle", F::TipAngle},
        {1441, 1335, "Width", F::Width}, {1442, 1336, "Thickness", F::Thickness},
        {1444, 1338, "Tip Radius", F::TipRadius}},
       nullptr, false, {}},
      {TURN_INSERT_PART_OFF, 1401, 1862,
       {{1442, 1336, "Length", F::Length}, {1440, 1863, "Width", F::Width}, {1441, 1335, "Thickness", F::Thickness}},
       "Program Point", false, programPointRadios(2125)},
      {TURN_INSERT_GROOVE_ANGLE, 1398, 1856,
       {{1443, 1337, "Total Length", F::Length}, {1444, 1338, "Length", F::TipLength},
        {1445, 1339, "Tip Angle", F::TipAngle}, {1446, 1340, "Tip Radius", F::TipRadius},
        {1440, 1857, "Total Width", F::Width}, {1884, 1885, "Nose length", F::NoseLength},
        {1441, 1335, "Thickness", F::Thickness}, {1442, 1336, "Width", F::TipWidth}},
       "Orientation", true, {{2147, "OD", 0}, {2148, "ID", 2}}},
      {TURN_INSERT_GROOVE_RADIUS, 1400, 1860, grooveRadiusBoxes(1861), nullptr, false, {}},
  };
  return all;
}

// These are the kinds whose spec has a LeadAngle box; a new kind with such a box must be added
// here too, or its lead angle is not derived.
bool hasLeadAngle(int kind) {
  return kind == TURN_INSERT_DIAMOND || kind == TURN_INSERT_TRIANGULAR || kind == TURN_INSERT_TRIGON ||
         kind == TURN_INSERT_PARALLELOGRAM;
}

// Accepts a null spec so that the result of InsertPaneSpecOf can be passed straight in for an
// unknown kind.
const InsertPaneBox *boxOf(const InsertPaneSpec *spec, int box) {
  if (spec == nullptr) return nullptr;
  for (const InsertPaneBox &b : spec->boxes)
    if (b.box == box) return &b;
  return nullptr;
}

double single(double value) { return ParamToFloat(value); }

}  // namespace

const InsertPaneSpec *InsertPaneSpecOf(int kind) {
  for (const InsertPaneSpec &spec : specs())
    if (spec.kind == kind) return &spec;
  return nullptr;
}

// The pointer leads into the caller's record and lives no longer than that record. A new
// InsertField needs its case here.
double *InsertPaneValue(TurnTool *t, InsertField field) {
  switch (field) {
    case F::TipRadius: return &t->tipRadius;
    case F::InscribedCircle: return &t->inscribedCircle;
    case F::Thickness: return &t->thickness;
    case F::TipWidth: return &t->tipWidth;
    case F::TipLength: return &t->tipLength;
    case F::Width: return &t->width;
    case F::Length: return &t->length;
    case F::Chamfer: return &t->chamferAngle;
    case F::TipAngle: return &t->tipAngle;
    case F::ReliefAngle: return &t->reliefAngle;
    case F::LeadAngle: return &t->leadAngle;
    case F::NoseLength: return &t->noseLength;
  }
  // Reached only by a value outside the enumeration; the result is thus never null for a valid
  // record.
  return &t->tipRadius;
}

// The cast lets both overloads share one switch; the record is only read here.
double InsertPaneValue(const TurnTool &tool, InsertField field) {
  return *InsertPaneValue(const_cast<TurnTool *>(&tool), field);
}

TurnTool InsertPaneDefaults(int kind, int unitSystem, int nameCounter) {
  TurnTool t;
  // Clears the fields not set below, among them orientation and programmed point, so a new pane
  // starts on the radio button with code 0.
  std::memset(static_cast<void *>(&t), 0, sizeof t);
  const bool mm = unitSystem == 1;
  const TurnInsertKindInfo *info = TurnInsertKindFind(kind);
  char name[sizeof t.name];
  // A kind without an info entry gets the bare counter as its name.
  std::snprintf(name, sizeof name, "%s%d", info ? info->newToolName : "", nameCounter);
  ToolCopyField(t.name, sizeof t.name, name);
  t.insertKind = kind;
  t.inscribedCircle = mm ? 12 : 0.5;
  t.tipRadius = mm ? 4 : 0.2;
  t.thickness = mm ? 3 : 0.125;
  t.tipWidth = mm ? 6 : 0.25;
  t.tipLength = mm ? 6 : 0.25;
  t.width = mm ? 12 : 0.5;
  t.length = mm ? 12 : 0.5;
  t.chamferAngle = 30;
  t.tipAngle = 55;
  t.reliefAngle = 20;
  t.leadAngle = 15;
  t.noseLength = mm ? 4 : 0.2;
  // Corrections for single kinds come after the common defaults because they overwrite them or
  // compare against them.
  switch (kind) {
    case TURN_INSERT_TRIANGULAR: t.tipAngle = 60; break;
    case TURN_INSERT_THREAD:
      t.tipRadius = 0;
      t.tipAngle = 60;
      t.width = mm ? 3 : 0.125;
      t.length = mm ? 10 : 0.5;
      break;
    case TURN_INSERT_PART_OFF: t.width = mm ? 6 : 0.25; break;
    case TURN_INSERT_GROOVE:
    case TURN_INSERT_GROOVE_CHAMFER:
    case TURN_INSERT_GROOVE_ANGLE:
    case TURN_INSERT_GROOVE_RADIUS:
      // Keeps the tip radius within half the tip width. In millimetres 6 / 2 = 3 is less than 4,
      // so the radius becomes 6 / 4 = 1.5; in inches 0.125 is less than 0.2, giving 0.0625.
      if (t.tipWidth / 2 < t.tipRadius) t.tipRadius = t.tipWidth / 4;
      break;
    case TURN_INSERT_GROOVE_ROUND:
      // Here the radius has to exceed the tip width, with a small margin for rounding: in
      // millimetres 4 is below 6, so it becomes 9; in inches 0.2 is below 0.25, so it becomes
      // 0.375.
      if (t.tipRadius < t.tipWidth + 0.000001) t.tipRadius = 1.5 * t.tipWidth;
      break;
    default: break;
  }
  // Comes last because it needs the final angles: the diamond gets 90 - 20 - 55 = 15 and the
  // triangle 90 - 20 - 60 = 10. Kinds without a lead angle keep the 15 set above.
  InsertPaneDeriveLead(&t, kind);
  return t;
}

std::string InsertPaneText(const TurnTool &pane, int kind, int box) {
  const InsertPaneBox *b = boxOf(InsertPaneSpecOf(kind), box);
  return b ? TurnFormatFloat(ParamToFloat(InsertPaneValue(pane, b->field))) : std::string();
}

int InsertPaneRead(TurnTool *pane, int kind, const std::function<std::string(int)> &textOf, std::string *message) {
  const InsertPaneSpec *spec = InsertPaneSpecOf(kind);
  if (spec == nullptr) return 0;
  // The name is stored before any number is checked, so it changes even when a box is refused
  // afterwards.
  ToolCopyField(pane->name, sizeof pane->name, textOf(spec->nameBox));
  for (const InsertPaneBox &b : spec->boxes) {
    if (b.spin == 0) continue;   // derived or fixed: the pane sets it
    float value = 0;
    std::string refused = TurnReadFloat(textOf(b.box), &value);
    if (!refused.empty()) {
      if (message) *message = refused;
      return b.box;
    }
    *InsertPaneValue(pane, b.field) = value;
  }
  return 0;
}

// Works in single precision, like the pane's other edited values. The triangle uses 60 whatever
// tip angle the record holds.
void InsertPaneDeriveLead(TurnTool *pane, int kind) {
  if (!hasLeadAngle(kind)) return;
  const float tip = kind == TURN_INSERT_TRIANGULAR ? 60.0f : float(pane->tipAngle);
  pane->leadAngle = 90.0f - float(pane->reliefAngle) - tip;
}

bool InsertPaneSpin(TurnTool *pane, int kind, int spin, bool up) {
  const InsertPaneSpec *spec = InsertPaneSpecOf(kind);
  // Spin 0 has to be turned away here, since it would otherwise match the first disabled box.
  if (spec == nullptr || spin == 0) return false;
  for (const InsertPaneBox &b : spec->boxes) {
    if (b.spin != spin) continue;
    double *v = InsertPaneValue(pane, b.field);
    float value = float(*v);
    if (up) {
      // The limit applies to tip angles only and is tested before the step: 80 goes to 80.1, while
      // 90 stays. Other dimensions have no upper limit.
      if (b.field != F::TipAngle || value < 90.0f) value += 0.1f;
    } else {
      const float floor = b.field == F::TipRadius ? 0.01f : 0.1f;
      value -= 0.1f;
      // A thickness of 0.15 would drop to 0.05 and is held at 0.1; a tip radius of 0.15 may go to
      // 0.05, as its floor is 0.01. The negated comparison also sends a NaN to the floor.
      if (!(value > floor)) value = floor;
    }
    *v = value;
    if (b.field == F::TipAngle || b.field == F::ReliefAngle) InsertPaneDeriveLead(pane, kind);
    return true;
  }
  return false;
}

// Computes from the values in the pane record, not from the text of the box, so a typed angle must
// have been read with InsertPaneRead first.
void InsertPaneFocusLost(TurnTool *pane, int kind, int box) {
  const InsertPaneBox *b = boxOf(InsertPaneSpecOf(kind), box);
  if (b && (b->field == F::TipAngle || b->field == F::ReliefAngle)) InsertPaneDeriveLead(pane, kind);
}

// The same kind of code goes to orientation or to programmed point, as the spec says; the other
// field is left alone.
bool InsertPaneClickRadio(TurnTool *pane, int kind, int id) {
  const InsertPaneSpec *spec = InsertPaneSpecOf(kind);
  if (spec == nullptr) return false;
  for (const InsertPaneRadio &r : spec->radios) {
    if (r.id != id) continue;
    (spec->radiosSetOrientation ? pane->orientation : pane->programPoint) = r.code;
    return true;
  }
  return false;
}

// The reverse of InsertPaneClickRadio. The GROOVE_ANGLE pane has only codes 0 and 2, so an
// orientation of 1 checks no button there and gives 0.
int InsertPaneCheckedRadio(const TurnTool &pane, int kind) {
  const InsertPaneSpec *spec = InsertPaneSpecOf(kind);
  if (spec == nullptr) return 0;
  const int code = spec->radiosSetOrientation ? pane.orientation : pane.programPoint;
  for (const InsertPaneRadio &r : spec->radios)
    if (r.code == code) return r.id;
  return 0;
}

// Dimensions the pane has no box for keep their former values. The lead angle is copied as the
// tool stores it and is not derived until an angle is spun or its box loses the focus.
void InsertPaneShowTool(TurnTool *pane, int kind, const TurnTool &tool) {
  const InsertPaneSpec *spec = InsertPaneSpecOf(kind);
  if (spec == nullptr) return;
  ToolCopyField(pane->name, sizeof pane->name, tool.name);
  for (const InsertPaneBox &b : spec->boxes)
    *InsertPaneValue(pane, b.field) = single(InsertPaneValue(tool, b.field));
  // A pane without radio buttons leaves both codes as they were.
  if (spec->radioGroup) {
    if (spec->radiosSetOrientation)
      pane->orientation = tool.orientation;
    else
      pane->programPoint = tool.programPoint;
  }
}

// Starting from zero keeps leftovers out of the record: dimensions without a box come out as 0, so
// a circular insert carries only its tip radius and thickness.
TurnTool InsertPaneRecord(const TurnTool &pane, int kind) {
  TurnTool record;
  std::memset(static_cast<void *>(&record), 0, sizeof record);
  ToolCopyField(record.name, sizeof record.name, pane.name);
  if (const InsertPaneSpec *spec = InsertPaneSpecOf(kind))
    for (const InsertPaneBox &b : spec->boxes) *InsertPaneValue(&record, b.field) = InsertPaneValue(pane, b.field);
  record.orientation = pane.orientation;
  record.programPoint = pane.programPoint;
  record.insertKind = kind;
  // The pane's tip angle may have come from a shown tool with another value, so it is fixed here.
  if (kind == TURN_INSERT_TRIANGULAR) record.tipAngle = 60;
  return record;
}
