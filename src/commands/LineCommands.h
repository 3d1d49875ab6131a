#pragma once
// Straight lines of two points: from a first to a second point, and symmetric about a mid point.

#include "commands/GeometryCommand.h"

class CLineSegmentCmd : public CGeometryCommand {
public:
  CLineSegmentCmd(CommandContext *context, int commandId);
  int OnEvent(int event) override;
  void BuildFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;
  CInteractiveCommand *Clone() override { return new CLineSegmentCmd(Context(), m_commandId); }
  bool CreateLine();

private:
  void Init();
  Point3 m_first{}, m_second{};
};

class CLineFromMidPointCmd : public CGeometryCommand {
public:
  CLineFromMidPointCmd(CommandContext *context, int commandId);
  int OnEvent(int event) override;
  void BuildFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;
  CInteractiveCommand *Clone() override { return new CLineFromMidPointCmd(Context(), m_commandId); }
  bool CreateLine();

private:
  void Init();
  Point3 m_mid{}, m_end{};
};
