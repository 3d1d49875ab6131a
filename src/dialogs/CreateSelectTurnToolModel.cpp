/*
 * Holds the table of turning insert kinds, checks a tool's dimensions against the rules of its
 * kind, and formats the short status text. The functions share no changing state: lookup reads the
 * constant table, while the check and the text work from the TurnTool passed in. Kinds are matched
 * by value, not by table position.
 */
#include "dialogs/CreateSelectTurnToolModel.h"

#include <cstdio>
#include <initializer_list>

#include "core/numtext.h"

// A const at namespace scope is local to its file unless declared extern before, so the header's
// declaration must be seen first.
const TurnInsertKindInfo kTurnInsertKinds[12] = {
    {TURN_INSERT_DIAMOND, 33272, 1382, "Diamond Insert", true},
    {TURN_INSERT_TRIANGULAR, 33292, 1387, "Triangular Insert", true},
    {TURN_INSERT_CIRCULAR, 33290, 1386, "Circular Insert", true},
    {TURN_INSERT_TRIGON, 33293, 1388, "Trigon Insert", true},
    {TURN_INSERT_PARALLELOGRAM, 33298, 1391, "Parallelogram Insert", true},
    {TURN_INSERT_GROOVE, 33273, 1383, "Groove Insert", true},
    {TURN_INSERT_GROOVE_CHAMFER, 33307, 1397, "Groove Chamfer Insert", true},
    {TURN_INSERT_GROOVE_ROUND, 33309, 1399, "Groove Round insert", true},
    {TURN_INSERT_THREAD, 33306, 1396, "Thread Insert", true},
    {TURN_INSERT_PART_OFF, 33311, 1401, "Part Off Insert", true},
    {TURN_INSERT_GROOVE_ANGLE, 33308, 1398, "Groove Angle Insert", false},
    {TURN_INSERT_GROOVE_RADIUS, 33310, 1400, "Groove Radius Insert", false},
};

const TurnInsertKindInfo *TurnInsertKindFind(int kind) {
  // The result points into the constant table: it stays valid and must not be freed.
  for (const TurnInsertKindInfo &k : kTurnInsertKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

namespace {

bool isOneOf(int kind, std::initializer_list<int> kinds) {
  for (int k : kinds)
    if (k == kind) return true;
  return false;
}

}  // namespace

// Circular and part-off inserts match none of the lists below and pass unchecked. A null messages
// pointer is allowed when just the verdict matters.
bool TurnToolValidate(const TurnTool &t, std::vector<int> *messages) {
  bool ok = true;
  auto fail = [&](int id) {
    ok = false;
    if (messages) messages->push_back(id);
  };
  const int k = t.insertKind;
  const auto tipSizes = [&] {
    // Written as a negated "less than", so equal sizes fail, and so does a NaN. The other checks
    // use the same form.
    if (!(t.tipLength < t.length && t.tipWidth < t.width)) fail(TURN_MSG_TIP_LENGTH_WIDTH);
  };
  if (isOneOf(k, {TURN_INSERT_GROOVE_RADIUS, TURN_INSERT_GROOVE_ROUND})) {
    tipSizes();
    // With a tip width of 4 the radius must exceed 2; exactly 2 fails.
    if (!(t.tipWidth / 2 < t.tipRadius)) fail(TURN_MSG_TIP_RADIUS_GREATER);
    return ok;
  }
  if (isOneOf(k, {TURN_INSERT_DIAMOND, TURN_INSERT_TRIANGULAR, TURN_INSERT_TRIGON}) &&
      !(t.inscribedCircle / 2 > t.tipRadius))
    fail(TURN_MSG_TIP_RADIUS_IC);
  if (isOneOf(k, {TURN_INSERT_DIAMOND, TURN_INSERT_TRIGON, TURN_INSERT_PARALLELOGRAM, TURN_INSERT_THREAD}) &&
      !(t.tipAngle > 0 && t.tipAngle < 180))
    fail(TURN_MSG_TIP_ANGLE);
  // For length 12 and width 8 the radius must stay below 4, the smaller half.
  if (isOneOf(k, {TURN_INSERT_PARALLELOGRAM, TURN_INSERT_THREAD}) &&
      !(t.tipRadius < t.length / 2 && t.tipRadius < t.width / 2))
    fail(TURN_MSG_TIP_RADIUS_INSERT);
  if (isOneOf(k, {TURN_INSERT_GROOVE, TURN_INSERT_GROOVE_CHAMFER, TURN_INSERT_GROOVE_ANGLE})) {
    if (!(t.tipRadius < t.tipLength / 2 && t.tipRadius < t.tipWidth / 2)) fail(TURN_MSG_TIP_RADIUS_TIP);
    tipSizes();
  }
  if (k == TURN_INSERT_GROOVE_ANGLE) {
    if (!(t.tipRadius < t.noseLength / 2)) fail(TURN_MSG_TIP_RADIUS_NOSE);
    if (!(t.noseLength < t.tipLength)) {
      fail(TURN_MSG_NOSE_LENGTH);
      return false;
    }
  }
  return ok;
}

std::string TurnToolStatusText(const TurnTool &t) {
  double a = t.tipRadius, b = t.tipAngle;
  // Replaces the second number only; the tip radius stays first.
  if (t.insertKind == TURN_INSERT_CIRCULAR) b = t.thickness;
  if (t.insertKind == TURN_INSERT_PART_OFF) a = t.width, b = t.length;
  char name[16];
  // 15 bytes of name plus the terminator fill the buffer exactly.
  std::snprintf(name, sizeof name, "%.15s", t.name);
  char text[29];
  // Name "A1", radius 0.8 and angle 80 give "A1(0.800,80.000)". The width 3 has no effect, as
  // three decimals already need five characters.
  numtextFormat(text, sizeof text, "%s(%3.3f,%3.3f)", name, a, b);   // C locale
  return text;
}
