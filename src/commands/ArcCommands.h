#pragma once
// Curves through three points: the arc through three points, the arc from a start to an end
// point through a third, the circle through three points and the point at that circle's centre.

#include "commands/GeometryCommand.h"

// The shared shape: three point steps, then the create routine.
class CThreePointCmd : public CGeometryCommand {
public:
  CThreePointCmd(CommandContext *context, int commandId) : CGeometryCommand(context, commandId) {}
  int OnEvent(int event) override;

protected:
  // Steps with the three ids.
  void Init(int firstStepId);
  // Builds the curve from m_points and commits; false (nothing added) on failure.
  virtual bool Create() = 0;
  // The three points refused when collinear or coincident: the error box, false.
  bool CheckNotCollinear(const Point3 &a, const Point3 &b, const Point3 &c);

  Point3 m_p[3] = {};
};

class CArc3PointCmd : public CThreePointCmd {
public:
  CArc3PointCmd(CommandContext *context, int commandId);
  void BuildFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;
  CInteractiveCommand *Clone() override { return new CArc3PointCmd(Context(), m_commandId); }
  bool CreateArc();

protected:
  bool Create() override { return CreateArc(); }
};

class CArcStartEndPointCmd : public CThreePointCmd {
public:
  CArcStartEndPointCmd(CommandContext *context, int commandId);
  void BuildFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;
  CInteractiveCommand *Clone() override { return new CArcStartEndPointCmd(Context(), m_commandId); }
  bool CreateArc();

protected:
  bool Create() override { return CreateArc(); }
};

class CCircle3PointCmd : public CThreePointCmd {
public:
  CCircle3PointCmd(CommandContext *context, int commandId);
  void BuildFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;
  CInteractiveCommand *Clone() override { return new CCircle3PointCmd(Context(), m_commandId); }
  bool CreateCircle();

protected:
  bool Create() override { return CreateCircle(); }
};

class CCenterPointCmd : public CThreePointCmd {
public:
  CCenterPointCmd(CommandContext *context, int commandId);
  void BuildFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;
  CInteractiveCommand *Clone() override { return new CCenterPointCmd(Context(), m_commandId); }
  bool CreateCenterPoint();

protected:
  bool Create() override { return CreateCenterPoint(); }
};

// The rubber band of the circle through the first two stacked points and the cursor.
void threePointCircleFeedback(double tolerance, ElemArray *points, PointChainNode *chains);
