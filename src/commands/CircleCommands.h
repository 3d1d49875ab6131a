#pragma once
// Full circles in the construction plane: from the two ends of a diameter, and from a centre and
// a radius (typed, picked or the last one used).

#include "commands/GeometryCommand.h"

class CCircleDiameterCmd : public CGeometryCommand {
public:
  CCircleDiameterCmd(CommandContext *context, int commandId);
  int OnEvent(int event) override;
  void BuildFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;
  CInteractiveCommand *Clone() override { return new CCircleDiameterCmd(Context(), m_commandId); }
  bool CreateCircle();

private:
  void Init();
  Point3 m_start{}, m_end{};
};

class CCircleCenterRadiusCmd : public CGeometryCommand {
public:
  CCircleCenterRadiusCmd(CommandContext *context, int commandId);
  int OnEvent(int event) override;
  void BuildFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;
  CInteractiveCommand *Clone() override { return new CCircleCenterRadiusCmd(Context(), m_commandId); }
  // By the radius point (true) or by s_radius.
  bool CreateCircle(bool byPoint);

  // The radius of the last use, for the life of the program; 0 until the first command.
  static double s_radius;

private:
  void Init();
  Point3 m_centre{}, m_radiusPoint{};
};
