#pragma once
// The command target of the surface-creation commands: it starts the interactive surface
// commands (through the context's command registry) and adds the bounding-box surfaces of the
// model itself, as one undoable step.

#include "model/CInteractiveCommand.h"

class TargetDocument;

// Command ids of the surface menu.
enum : int {
  ID_SURFACE_RECTANGULAR_PLANE = 33108,
  ID_SURFACE_PLANE_FROM_CURVES = 33109,
  ID_SURFACE_EXTRUDED = 33110,
  ID_SURFACE_REVOLVED = 33111,
  ID_SURFACE_RULED = 33117,
  ID_SURFACE_COONS = 33121,
  ID_SURFACE_BILINEAR = 33122,
  ID_SURFACE_PARTING_PLANE = 33242,
  ID_SURFACE_BOUNDING_BOX = 33243,
};

// One row of the surface menu: the command id, its short name, the command class it starts (none
// for Bounding Box) and whether its button is checked while that command runs.
struct SurfaceCommandRow {
  int id;
  const char *name;
  const char *commandClass;
  bool checkedWhileRunning;
};

class CSurfaceMan {
public:
  // The document may be null (then every command is disabled).
  CSurfaceMan(CommandContext *context, TargetDocument *document) : m_context(context), m_document(document) {}

  // Runs the command of the id; false for an id that is not a surface command.
  bool OnCommand(int id);
  // The update rule of the id; false for an id that is not a surface command.
  bool OnUpdate(int id, bool *enabled) const;
  bool IsChecked(int id) const;

  // The bounding-box surfaces: the six faces of the model's extents added as one undo step.
  // 0; -2 when the extents are flat in an axis (nothing added); -7 when no surface could be made.
  int AddBoundingBox();

  static int RowCount();
  static const SurfaceCommandRow &Row(int index);

private:
  bool NotBusy() const;

  CommandContext *m_context;
  TargetDocument *m_document;
};
