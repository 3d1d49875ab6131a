#pragma once
// Outlines drawn from points: the rectangle and the rounded rectangle in the construction plane,
// the polyline through picked vertices, and the bounding region that the Define Bounds page
// describes.

#include <string>

#include "commands/GeometryCommand.h"
#include "core/bs.h"

class CRectangleCmd : public CGeometryCommand {
public:
  CRectangleCmd(CommandContext *context, int commandId);
  int OnEvent(int event) override;
  void BuildFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;
  int GetFeedbackChainCount() const override { return 2; }
  CInteractiveCommand *Clone() override { return new CRectangleCmd(Context(), m_commandId); }
  bool CreateRectangle();
  // The four corners of the rectangle of two corners: both projected on the construction plane,
  // the first, then along the plane's X axis, the second, along its Y axis. False when it is
  // narrower than 1e-6 either way.
  bool Corners(const Point3 &first, const Point3 &second, Point3 corners[4]) const;

private:
  void Init();
  Point3 m_first{}, m_second{};
};

class CRoundedRectangleCmd : public CGeometryCommand {
public:
  CRoundedRectangleCmd(CommandContext *context, int commandId);
  int OnEvent(int event) override;
  void BuildFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;
  CInteractiveCommand *Clone() override { return new CRoundedRectangleCmd(Context(), m_commandId); }
  // With a point the corner radius is the one through it. False when the rectangle is narrower
  // than 1e-6 either way or cannot be built.
  bool CreateRoundedRectangle(const Point3 *point);
  // Corners in the plane in the order (xmin, ymin), (xmax, ymin), (xmax, ymax), (xmin, ymax);
  // `radius` becomes the corner radius through the point: 0 outside the box, else the tangent
  // circle's radius at the corner whose region holds the point when below half the shorter side,
  // else half the shorter side.
  static void RadiusThroughPoint(const Point3 corners[4], const Point3 &point, double *radius);

  // The corner radius of every rounded rectangle; the default while it is 0.
  static double s_radius;

private:
  void Init();
  // The plane corners of two model corners; false when narrower than 1e-6 either way.
  bool PlaneCorners(const Point3 &first, const Point3 &second, Point3 corners[4]) const;
  // The rounded rectangle of plane corners in model coordinates, or null.
  Trace *BuildTrace(const Point3 corners[4], double radius, int *status) const;
  Point3 m_first{}, m_second{}, m_point{};
};

class CPolylineCmd : public CGeometryCommand {
public:
  CPolylineCmd(CommandContext *context, int commandId);
  int OnEvent(int event) override;
  void OnRButtonDown(ModelView *view, int x, int y, const Point3 &point) override;
  void BuildFeedback(double zoom, ElemArray *points, PointChainNode *chains) override;
  // The first vertex once two or more are stacked.
  bool GetFirstPoint(Point3 *out) const;
  void PreviousStep() override;
  CInteractiveCommand *Clone() override { return new CPolylineCmd(Context(), m_commandId); }
  // 0 after a vertex: closes and commits when the last vertex meets the first; 1: finishes the
  // open polyline (fewer than two vertices end the command).
  void FinishPolyline(int finish);

private:
  void Init();
  Point3 m_last{};
};

// The base of the commands that the Define Bounds page drives.
class CBoundsInputCmd : public CGeometryCommand {
public:
  CBoundsInputCmd(CommandContext *context, int commandId) : CGeometryCommand(context, commandId) {}
  // Called by the page on OK with its offsets, its Z value, the box it found and the frame of
  // its coordinate system.
  virtual void OnBoundsDefined(float /*yOffset*/, float /*xOffset*/, float /*z*/, const BBox * /*box*/,
                               PlaneFrame /*frame*/) {}
};

// The window side that opens the Define Bounds page for a command (the context's `boundsPages`;
// without one the bounds commands end at once).
class BoundsPageHost {
public:
  virtual ~BoundsPageHost() = default;
  // Opens the modeless pick sheet (caption, help topic, no Apply button) with one Define Bounds
  // page: its OK calls the command's OnBoundsDefined, its Cancel cancels the command. False when
  // no sheet was opened.
  virtual bool OpenDefineBounds(CBoundsInputCmd *command, const std::string &caption, int helpId) = 0;
};

constexpr int kBoundingRegionHelp = 1366;

class CBoundingRegionCmd : public CBoundsInputCmd {
public:
  CBoundingRegionCmd(CommandContext *context, int commandId);
  void OnBoundsDefined(float yOffset, float xOffset, float z, const BBox *box, PlaneFrame frame) override;
  CInteractiveCommand *Clone() override { return new CBoundingRegionCmd(Context(), m_commandId); }

private:
  void Init();
};
