#pragma once
// The construction-plane commands: set the plane's origin, elevation or rotation, align it with
// the view, three points, a planar object or an edge, or save it as a coordinate system. Each
// command edits a working copy of the plane and applies it as one undoable change: the planes
// before and after are kept as two coordinate-system snapshots ("undo" and "redo") in an undo
// record, and undo or redo puts the saved frame back.

#include <memory>
#include <vector>

#include "model/CCsys.h"
#include "model/CInteractiveCommand.h"

class CPlaneGrid;

// Vectors this short are no direction.
constexpr double kPlaneNullLength = 1e-14;

class CCPlaneCommand : public CInteractiveCommand {
public:
  CCPlaneCommand(CommandContext *context, int commandId);

  // The document's plane becomes the working frame.
  void LoadCurrentPlane();
  // Shows the grid, gives the document's plane the frame and redraws.
  void ApplyFrame(const PlaneFrame &frame);
  // The working frame into the plane, then ApplyFrame.
  void StoreFrame(CPlaneGrid *plane);
  // One undo record with the plane before (mask 16) and after (mask 32) the working frame is
  // applied; the command goes to the history.
  void RecordPlaneChange();
  void ApplyAndTerminate();
  // The plane turned over: normal negated, Y := Z x X.
  void Flip();
  // Undo: the frame before the first recorded change; redo: the frame after the last.
  void Undo() override;
  void Redo() override;
  CInteractiveCommand *Clone() override;

  // Turns v about the unit axis by t radians; a vector on the axis stays as it is.
  static void RotateVector(const Point3 &axis, double t, Point3 *v);
  static PlaneFrame FrameOf(const CPlaneGrid &plane);

  Point3 m_first{0, 0, 0}, m_second{0, 0, 0}, m_third{0, 0, 0};
  double m_elevation = 0.0;
  double m_angle = 0.0;
  PlaneFrame m_frame{};
  CPlaneGrid *m_pDocumentPlane = nullptr;

protected:
  void SetStep(int index, int id, const char *label, const char *prompt, int inputKind, int valueCount,
               int clickHandling, bool feedback);
  void SetEnd(int index);
  // Advances unless the command has ended already.
  void AdvanceIfRunning();

private:
  // The snapshots the records point at (owned here, not by the model).
  std::vector<std::unique_ptr<CCsys>> m_snapshots;
};

// Makes the command of a construction-plane command id (it makes itself active); null for any
// other id.
CInteractiveCommand *planeCommandStart(CommandContext *context, int commandId);

class CCPlaneOriginCmd : public CCPlaneCommand {
public:
  explicit CCPlaneOriginCmd(CommandContext *context);
  int OnEvent(int event) override;
};

class CCPlaneElevationCmd : public CCPlaneCommand {
public:
  explicit CCPlaneElevationCmd(CommandContext *context);
  int OnEvent(int event) override;
};

// Rotations about the plane's X, then Y, then Z axis, each typed in degrees (Enter skips one);
// the X and Y rotations are recorded at once, the Z rotation ends the command.
class CCPlaneRotateCmd : public CCPlaneCommand {
public:
  explicit CCPlaneRotateCmd(CommandContext *context);
  int OnEvent(int event) override;
};

class CCPlaneToViewCmd : public CCPlaneCommand {
public:
  explicit CCPlaneToViewCmd(CommandContext *context);
};

class CCPlane3PointsCmd : public CCPlaneCommand {
public:
  explicit CCPlane3PointsCmd(CommandContext *context);
  int OnEvent(int event) override;
  void BuildFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;
  // The frame at the first point with X towards the second and Y on the third's side; false for
  // coincident or collinear points.
  static bool FrameOf3Points(const Point3 &first, const Point3 &second, const Point3 &third, PlaneFrame *out);
};

class CCsysFromCPlaneCmd : public CCPlaneCommand {
public:
  explicit CCsysFromCPlaneCmd(CommandContext *context);
  int OnEvent(int event) override;
  CInteractiveCommand *Clone() override { return nullptr; }

  std::string m_csysName;
};

class CCPlaneToObjectCmd : public CCPlaneCommand {
public:
  explicit CCPlaneToObjectCmd(CommandContext *context);
  int OnEvent(int event) override;
  // The frame on the mesh's first triangle: origin at its first corner, Z its normal; false for
  // a mesh without triangles or extent.
  static bool FrameOfMesh(const Mesh *mesh, PlaneFrame *out);

  const Mesh *m_pMesh = nullptr;
};

class CCPlaneXAxisCmd : public CCPlaneCommand {
public:
  explicit CCPlaneXAxisCmd(CommandContext *context);
  int OnEvent(int event) override;
  // The frame's X axis turned into the plane along the edge from B to A; false when the edge is
  // too short or along the normal.
  static bool AlignX(const Point3 &a, const Point3 &b, PlaneFrame *frame);
};
