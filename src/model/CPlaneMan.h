#pragma once
// The document's construction plane and its commands: the plane in use, the copy the view saves
// and restores, the section of the part file (a 124-byte record: spacing, divisions, extents X
// and Y, origin and the three axes, little-endian), and the command map.

#include <memory>

#include "core/fileio.h"
#include "model/CPlaneGrid.h"
#include "model/CommandTable.h"

constexpr int kPlaneRecordBytes = 124;

// Command ids of the construction plane.
enum : int {
  ID_CPLANE_ORIGIN = 33168,
  ID_CPLANE_ELEVATION = 33169,
  ID_CPLANE_ROTATE = 33170,
  ID_CPLANE_TO_VIEW = 33171,
  ID_CPLANE_3_POINTS = 33172,
  ID_CSYS_FROM_CPLANE = 33173,
  ID_CPLANE_TO_OBJECT = 33174,
  ID_CSYS_MANAGER = 33175,
  ID_CPLANE = 33176,
  ID_CPLANE_X_AXIS = 33187,
};

class CPlaneMan {
public:
  // With setDefault the plane is the world ZX plane: X along world Z, Y along world X, normal
  // along world Y.
  explicit CPlaneMan(bool setDefault = true);

  // 0 or -17.
  int WritePlane(SafeWriter *file) const;
  // A new plane through *out; -18 (nothing handed out) for a short or damaged record.
  static int ReadPlane(BinReader *file, std::unique_ptr<CPlaneGrid> *out);
  // Copies the plane's values into the current plane; null does nothing.
  void SetPlane(const CPlaneGrid *plane);

  bool OnCommand(int id);
  bool OnUpdate(int id, bool *enabled) const;

  CPlaneGrid m_current;
  CPlaneGrid m_saved;

private:
  void StartCommand();
  void OnCsysManager();
  void OnNothing() {}
  bool NotBusy() const;

  int m_running = 0;   // the id being handled
  static const CommandEntry<CPlaneMan> kCommands[10];
};
