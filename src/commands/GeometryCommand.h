#pragma once
// What the geometry commands share on top of the interactive-command base: step set-up, typed
// and clicked points, new curves for the commit, the construction plane's axes, status codes, the
// polyline rubber band, and the registry of the commands built so far.

#include <string>

#include "model/CInteractiveCommand.h"
#include "trace/trace.h"

class CCommandRegistry;

// Messages of the steps.
inline constexpr const char *kInvalidPointText = "Invalid point";
inline constexpr const char *kInvalidCurveText = "Invalid curve";
inline constexpr const char *kInvalidValueText = "Invalid value";

// Lengths, radii and diameters below this are refused.
constexpr double kGeometryMinLength = 1e-6;

class CGeometryCommand : public CInteractiveCommand {
public:
  CGeometryCommand(CommandContext *context, int commandId) : CInteractiveCommand(context, commandId) {}

protected:
  // Step `index`: id, prompt, error message and input kind.
  void SetStep(int index, int id, const std::string &prompt, const std::string &message, int inputKind);
  // The terminal step after the last real one.
  void SetEndStep(int index);
  int StepId() const { return m_steps[m_current].id; }

  // The point an event carries: the click's model point, or a typed point of at least three
  // values (a typed x,y already taken from the construction plane). False for anything else.
  bool EventPoint(int event, Point3 *out);
  // Takes the point of a refused event off the point stack again (the base pushed it for a
  // click and for a typed point of three values), so the next try draws from the points before.
  void DropRefusedPoint(int event);
  // A typed entry of the kind with at least `minimum` values; null otherwise.
  const TypedInput *TypedValues(int event, int kind, int minimum);

  // Origin, X axis and normal of the construction plane (defaults: origin, +X, +Z), and the
  // plane's Y axis (normal x X).
  void GetCPlaneAxes(Point3 *origin, Point3 *xAxis, Point3 *normal) const;
  Point3 CPlaneYAxis() const;
  PlaneFrame CPlaneFrame() const;
  // The point projected onto the construction plane along its normal.
  Point3 ProjectToCPlane(const Point3 &point) const;

  // A new curve on the trace (taken), with the type bit, appended to the added curves.
  void AddCurve(Trace *trace, int typeBit);
  // The same for the trace of a one-trace list; the list is emptied.
  void AddCurveFromList(TraceList *list, int typeBit);
  // The error box of a status code.
  void ShowErrorCode(int status);
  // Starts the step's pick of a curve, in its selection mode, at the last click.
  void StartCurvePick();

  // The shared two-point steps: the event's point goes to *first on the first step (then the
  // next step), to *second on the second, where `create` makes and commits the curve. A refused
  // second point leaves the stack again and shows the step's error. With `refuseOtherTyped`,
  // typed input that is no point shows the step's error too. Other events are ignored.
  template <class Create>
  void TwoPointStep(int event, Point3 *first, Point3 *second, Create create, bool refuseOtherTyped = false) {
    Point3 point{};
    const bool given = EventPoint(event, &point);
    if (m_current != 0 && m_current != 1) return;
    if (!given) {
      if (refuseOtherTyped && event == COMMAND_EVENT_TYPED) ShowError();
      return;
    }
    if (m_current == 0) {
      *first = point;
      Advance();
      return;
    }
    *second = point;
    if (!create()) {
      DropRefusedPoint(event);
      ShowError();
    }
  }

  // The part tolerance of the document's unit system.
  double PartTolerance() const { return Context()->millimetre ? 0.04 : 0.002; }

public:
  // Every stacked point in order into the first chain.
  static void PolylineFeedback(ElemArray *points, PointChainNode *chains);
  // The chain's points replaced by `count` points.
  static void FillChain(PointChainNode *chain, const Point3 *points, int count);
  static void FillChainFromArray(PointChainNode *chain, const ElemArray *points);
};

// The start-up of the commands built so far, by the id each runs under.
void commandsRegister(CCommandRegistry *registry);
