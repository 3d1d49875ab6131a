#pragma once
// The geometry-command driver: the command document of the model tests (fake view and command
// bar, real selection, model database and history) with the commands' string table, their
// registry, and helpers to start a command by id, read the model's curves and recall.

#include <cmath>
#include <string>
#include <vector>

#include "commands/GeometryCommand.h"
#include "core/ring.h"
#include "model/CCommandRegistry.h"
#include "model/command_fixture.h"

namespace commandtest {

using namespace modeltest;

struct CommandDriver : CommandDocument {
  CCommandRegistry registry;

  CommandDriver() {
    commandsRegister(&registry);
    context.commands = &registry;
    strings = {
        {32997, "Create line\nLine"},
        {33123, "Create single line segment\nLine Segment"},
        {33142, "Line from Mid Point\nLine from Mid Point"},
        {32998, "Create 3 Point arc\n3 Pt Arc"},
        {33103, "Create 3 Point arc\n3 Pt Arc"},
        {33239, "Arc by Start, End and Point\nArc:Start, End and Point"},
        {33101, "Create 3 Point circle\n3 Pt Circle"},
        {33091, "Select 3 points to create a point\nCenter Point "},
        {33100, "Create circle by start and diameter point\nCircle Start, Diameter"},
        {33099, "Create Circle by Center and Radius Pts\nCircle Center, Radius"},
        {33096, "Point\nPoint"},
        {33090, "Select 2 points to create a mid-point\nMid Point "},
        {33126, "Create a grid of points\nPoint Grid"},
        {33235, "Points equidistant on Curve\nPoints on Curve"},
    };
  }

  CInteractiveCommand *start(int id) { return registry.Create(&context, id); }

  // The model's curves in order.
  std::vector<MCurve *> curves() const {
    std::vector<MCurve *> out;
    for (MObject *object : db.m_curves.Objects()) out.push_back(dynamic_cast<MCurve *>(object));
    return out;
  }
  // Points of a curve's trace with their flags.
  static std::vector<TracePoint> pointsOf(const MCurve *curve) {
    std::vector<TracePoint> out;
    const Trace *trace = curve->GetTrace();
    for (int i = 0; i < ringCount(trace); ++i) out.push_back(*static_cast<const TracePoint *>(ringGetAt(trace, i)));
    return out;
  }
  // Recall: a clone of the last done command.
  CInteractiveCommand *recall() {
    auto *last = dynamic_cast<CInteractiveCommand *>(history.CreateRecallCommand());
    return last != nullptr ? last->Clone() : nullptr;
  }
  std::string lastLine() const { return bar.history.empty() ? std::string() : bar.history.back(); }
};

}  // namespace commandtest
