#pragma once
// Change Start of Curve: a picked point of a closed curve becomes its first point, so machining
// that follows the curve starts there. The curve is replaced by an edited clone in one undoable
// step, and the operations that used the old curve use the clone.

#include "commands/GeometryCommand.h"

class CChangeStartCmd : public CGeometryCommand {
public:
  CChangeStartCmd(CommandContext *context, int commandId);
  int OnEvent(int event) override;
  // True when the change was committed; a failure leaves the model as it was.
  bool ChangeStart();
  void BuildFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;
  CInteractiveCommand *Clone() override { return new CChangeStartCmd(Context(), m_commandId); }

  const Trace *HeldCurve() const { return m_curve; }
  const Point3 &NewStart() const { return m_start; }

private:
  void Init();
  const Trace *m_curve = nullptr;
  Point3 m_start{};
};
