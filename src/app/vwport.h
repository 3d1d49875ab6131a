#pragma once
// The view's camera: an orthographic view given by an eye point, a target and an up vector, the
// orthonormal view frame built from them (rows x, y, z; z from the target to the eye), the model
// window in view-plane coordinates (u right, v up, origin at the eye), the window's size in
// pixels and the scene sphere that fitting uses. Plain data; its fields are also the 404-byte
// body of the part file's view section, written and read field by field.
//
// Invariants: `frame` is orthonormal and `inverse` its transpose; the model window is centred on
// the eye after every camera operation; width and height are positive once the view has a size.
// Window y of the conversions counts upwards from the bottom edge.

#include <cstdint>

#include "core/bs.h"
#include "model/CFileMan.h"

// Standard cameras of Init.
enum : int {
  VIEWPORT_TOP = 1,
  VIEWPORT_BOTTOM = 2,
  VIEWPORT_LEFT = 3,
  VIEWPORT_RIGHT = 4,
  VIEWPORT_FRONT = 5,
  VIEWPORT_BACK = 6,
  VIEWPORT_ISO = 7,
};

constexpr int kViewSectionBytes = 404;

class CViewPort : public PartViewBody {
public:
  int32_t initialised = 0;
  int32_t reserved1 = 0, reserved2 = 0;
  int32_t width = 0, height = 0;
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  double fitUMin = 0, fitUMax = 0, fitVMin = 0, fitVMax = 0;
  Point3 eye{}, target{}, up{};
  double zoom = 0;
  double reserved3 = 0, reserved4 = 0;
  Matrix3 frame{};
  Matrix3 inverse{};
  Point3 sceneCentre{};
  double sceneRadius = 0;
  double param1 = 0, param2 = 0;
  int32_t param3 = 0;
  double param4[3] = {0, 0, 0};

  // The standard camera of the type (others leave eye, target and up), a fresh window for the
  // size, the set-up defaults and a reset scene sphere.
  void Init(int type, int width, int height);
  // A new camera with a fresh window for the current size and the set-up defaults; the scene
  // sphere stays.
  void SetCamera(const Point3 &eye, const Point3 &target, const Point3 &up);
  // Stores the points and rebuilds frame and inverse; the window stays.
  void SetFrame(const Point3 &eye, const Point3 &target, const Point3 &up);

  void GetCamera(Point3 *eye, Point3 *target, Point3 *up) const;
  Point3 GetEye() const { return eye; }
  Point3 GetViewXAxis() const { return row(0); }
  Point3 GetViewYAxis() const { return row(1); }
  Point3 GetViewDirection() const { return row(2); }
  Point3 GetViewNormal() const { return row(2); }
  double GetZoomFactor() const { return zoom; }
  void GetWindowExtents(double *xmin, double *ymin, double *xmax, double *ymax) const;
  // 0.0075 times the smaller side of the model window.
  double GetPickTolerance() const;

  // Keeps the window's centre and one pixel's model size. A size that is not positive changes
  // nothing; without a positive old size the window is built fresh for the new one.
  void Resize(int width, int height);
  // Fitted rectangle empty, scene centre at the origin, radius 100.
  void ResetFit();
  void FitScene();
  void Zoom(double factor);
  void ZoomToRect(double ua, double va, double ub, double vb);
  void ZoomToWorldRect(const Point3 &a, const Point3 &b);
  // The model point stays at its window position.
  void ZoomAbout(const Point3 &p, double factor);
  void MoveEyeTo(const Point3 &p);
  void Pan(const Point3 &from, const Point3 &to);
  // The rotation of a drag by (dx, dy) pixels: `degrees` about the view axis across the drag.
  Matrix3 DragRotation(double dx, double dy, double degrees) const;
  void RotateAbout(const Point3 &centre, const Matrix3 &rotation);
  void RotateAboutZ(const Point3 &centre, double radians);

  void WorldToView(const Point3 &p, double *u, double *v) const;
  Point3 ViewToWorld(double u, double v) const;
  void ScreenToView(double px, double py, double *u, double *v) const;
  void ViewToScreen(double u, double v, int *px, int *py) const;
  Point3 ScreenToWorld(double px, double py) const;
  void WorldToScreen(const Point3 &p, int *px, int *py) const;

  // The view section body. Write: 0 or -17 at the first field that fails. Read: 0, or -18 at the
  // first short field (the fields read so far stay) or when the camera read is unusable.
  int Write(SafeWriter *w) const override;
  int Read(BinReader *r) override;
  // Positive sizes of window and model window, finite numbers, an orthonormal frame (1e-6) with
  // its transpose as inverse: a camera that can be shown as read.
  bool IsUsable() const;

private:
  Point3 row(int i) const { return {frame.m[i][0], frame.m[i][1], frame.m[i][2]}; }
  void FreshWindow(bool wide);
  void SetUpDefaults();
};

// Eye of a standard camera; false for an unknown type.
bool viewportStandardEye(int type, Point3 *eye);
