#pragma once
// Point objects (curves of one point) or small circles: one point, the mid point of two points, a
// grid of points in the construction plane and points spaced evenly along a curve.

#include "commands/GeometryCommand.h"

// Most objects one grid or one curve may make, and most along one direction.
constexpr int kPointCountMax = 10000;
constexpr long kPointObjectsMax = 100000;

class CPointCmd : public CGeometryCommand {
public:
  CPointCmd(CommandContext *context, int commandId);
  int OnEvent(int event) override;
  void BuildFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;
  // A point has one input: there is nothing to step back to.
  void UndoLastInput(ModelView * /*view*/) override {}
  CInteractiveCommand *Clone() override { return new CPointCmd(Context(), m_commandId); }
  bool CreatePoint();

private:
  void Init();
  Point3 m_point{};
};

class CMidPointCmd : public CGeometryCommand {
public:
  CMidPointCmd(CommandContext *context, int commandId);
  int OnEvent(int event) override;
  void BuildFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;
  CInteractiveCommand *Clone() override { return new CMidPointCmd(Context(), m_commandId); }
  bool CreateMidPoint();

private:
  void Init();
  Point3 m_first{}, m_second{};
};

class CPointGridCmd : public CGeometryCommand {
public:
  CPointGridCmd(CommandContext *context, int commandId);
  int OnEvent(int event) override;
  void BuildFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;
  CInteractiveCommand *Clone() override { return new CPointGridCmd(Context(), m_commandId); }
  // Adds the grid and commits; *made (may be null) tells whether any object was made.
  bool CreateGrid(bool *made);

  // Settings of the last use, for the life of the program.
  static int s_countU, s_countV;
  static double s_radius, s_angle, s_spacingX, s_spacingY;
  static bool s_circles, s_spacingTyped;

private:
  void Init();
  Point3 m_corner1{}, m_corner2{};
};

class CPointsOnCurveCmd : public CGeometryCommand {
public:
  CPointsOnCurveCmd(CommandContext *context, int commandId);
  int OnEvent(int event) override;
  CInteractiveCommand *Clone() override { return new CPointsOnCurveCmd(Context(), m_commandId); }
  bool CreatePointsOnCurve();

  static int s_count;
  static double s_radius;
  static bool s_circles;

private:
  void Init();
  const Trace *m_curve = nullptr;
};
