#pragma once
// The commands that bring a part into the lathe's profile plane, the world ZX plane (Z along the
// spindle, X the radius): Convert moves the whole model from XY into ZX, Resolve replaces a ZX
// curve by its turning profile, Slice cuts the part's meshes at Y = 0 into section curves.

#include "commands/GeometryCommand.h"
#include "core/bs.h"

inline constexpr const char *kRegionsInUseText = "Cannot edit region(s) is use!";
inline constexpr const char *kNoRegionsText = "No regions found to activate!  ";

// Moves every curve and surface so that what lay in XY lies in ZX, centred on the box after the
// swap. Undo and redo apply both frames to every curve and surface.
class CConvertXYToZXCmd : public CGeometryCommand {
public:
  CConvertXYToZXCmd(CommandContext *context, int commandId);
  // True when the move was committed.
  bool Run();
  void Undo() override;
  void Redo() override;
  CInteractiveCommand *Clone() override { return new CConvertXYToZXCmd(Context(), m_commandId); }

  // Taking a point into it maps (x, y, z) to (y, z, x).
  static PlaneFrame SwapFrame();
  // The frame that centres the moved model (set by Run).
  PlaneFrame m_centre{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

class CResolvePartRegionCmd : public CGeometryCommand {
public:
  CResolvePartRegionCmd(CommandContext *context, int commandId);
  int OnEvent(int event) override;
  // True when the profile of the held curve replaced it.
  bool Resolve();
  CInteractiveCommand *Clone() override { return new CResolvePartRegionCmd(Context(), m_commandId); }

  // World ZX into the plane the turning profile routine works in: x = world Z, y = world X.
  static PlaneFrame ProfileFrame();

private:
  void Init();
  const Trace *m_trace = nullptr;
};

class CSlicePartCmd : public CGeometryCommand {
public:
  CSlicePartCmd(CommandContext *context, int commandId);
  ~CSlicePartCmd() override;
  // True when section curves were committed.
  bool Run();
  CInteractiveCommand *Clone() override { return new CSlicePartCmd(Context(), m_commandId); }

private:
  TraceList m_sections = nullptr;
};
