#pragma once
// Our IGES and STEP translator: reads a file into plain NURBS objects - points, curves, surfaces
// and trimmed surfaces with their trim loops - each with the colour, levels and name the file
// gives it, and turns those objects into curves and surfaces of our NURBS kernel on request.
// Built over Open CASCADE's data exchange and XCAF, which no caller sees: this header is plain.
//
// Every function returns a kit code: HW_OK (1000) for success, anything else a failure (callers
// test != HW_OK). IGES objects come in the file's own length unit (the reader undoes the
// conversion Open CASCADE makes), STEP objects in millimetres. The kit writes its messages to
// HwLogPath(), never to the terminal.

#include <memory>
#include <string>
#include <vector>

#include "platform/nurbs/nlib.h"

enum : int {
  HW_OK = 1000,
  HW_FAILURE = 1002,          // bad argument, empty path, a result in an error state
  HW_READ_FAILED = 1003,      // the file could not be read or translated
  HW_NO_NURBS_FORM = 2322,    // a face's surface has no NURBS form: the face is skipped
};

// Attribute types.
enum : int { HW_ATTRIBUTE_COLOUR = 1, HW_ATTRIBUTE_LEVEL = 5, HW_ATTRIBUTE_NAME = 7 };

struct HwAttribute {
  int type = 0;
  int colour[3] = {0, 0, 0};   // HW_ATTRIBUTE_COLOUR: red, green, blue from 0 to 100
  std::vector<int> levels;     // HW_ATTRIBUTE_LEVEL; the first one counts
  std::string name;            // HW_ATTRIBUTE_NAME
};

// Minor curve types.
enum : int {
  HW_CURVE_NURBS = 0,
  HW_CURVE_LINE = 1,
  HW_CURVE_CIRCLE = 2,
  HW_CURVE_ELLIPSE = 3,
  HW_CURVE_CONIC = 6,
  HW_CURVE_COMPOSITE = 7,
  HW_CURVE_REPARAMETERISED = 9,
};

// One B-spline: flat knots (poles + degree + 1 of them), poles as x, y, z, w quadruples.
struct HwNurbsData {
  int degree = 0;
  std::vector<double> knots;
  std::vector<double> poles;
};

struct HwNlibObject {
  virtual ~HwNlibObject() = default;
  std::vector<HwAttribute> attributes;
};

struct HwNlibPoint : HwNlibObject {
  double x = 0, y = 0, z = 0;
};

struct HwNlibCurve : HwNlibObject {
  int minorType = HW_CURVE_NURBS;
  std::vector<HwNurbsData> pieces;   // one for a simple curve, one per piece of a composite
  int GetMinorType() const { return minorType; }
  // The one kernel curve of a simple curve, made in the context; HW_FAILURE for a composite or
  // when the kernel refuses the data. The mode and tolerance are the caller's and not needed here.
  int MakeSingleNurbs(NkContext *context, int mode, double tolerance, NkCurve **out) const;
  // One kernel curve per piece, in order, appended to *out; nothing appended on failure.
  int MakeNurbs(NkContext *context, int mode, double tolerance, std::vector<NkCurve *> *out) const;
};

struct HwNlibSurface : HwNlibObject {
  int degreeU = 0, degreeV = 0;
  int poleCountU = 0, poleCountV = 0;
  std::vector<double> knotsU, knotsV;   // flat
  std::vector<double> poles;            // x, y, z, w; u runs fastest
  // The kernel surface made in the context; HW_FAILURE when the kernel refuses the data.
  int MakeNurbs(NkContext *context, double tolerance, NkSurface **out) const;
  // Our surfaces are handed out in their NURBS form, with trim curves in that parameterisation.
  virtual bool NurbsParameterizationCorrect() const { return true; }
  virtual bool CanCorrectForNurbsParameterization() const { return false; }
  // Moves a parameter pair of the surface's own parameterisation into the NURBS one.
  virtual int CorrectForNurbsParameterization(double *u, double *v) const;
};

struct HwNlibTrimLoop {
  std::unique_ptr<HwNlibCurve> parameterCurve;   // x = u, y = v, z = 0; null when none
  std::unique_ptr<HwNlibCurve> modelCurve;       // null when none
  // True when the parameter-space pieces join end to end and close within the tolerance.
  bool DoesParameterSpaceLoopLookOkay(double tolerance) const;
};

struct HwNlibTrimmedSurface : HwNlibObject {
  std::unique_ptr<HwNlibSurface> basis;
  std::vector<std::unique_ptr<HwNlibTrimLoop>> loops;   // the outer loop first
  bool HasParameterSpaceLoops() const;
  bool HasModelSpaceLoops() const;
  // New trimmed surfaces whose loops are the model-space loops projected into the parameter
  // plane (within the tolerance), appended to *out. HW_FAILURE when a loop does not project.
  int ConvertModelSpaceToUVSpace(double tolerance, std::vector<std::unique_ptr<HwNlibTrimmedSurface>> *out) const;
};

using HwPointVector = std::vector<std::unique_ptr<HwNlibPoint>>;
using HwCurveVector = std::vector<std::unique_ptr<HwNlibCurve>>;
using HwSurfaceVector = std::vector<std::unique_ptr<HwNlibSurface>>;
using HwTrimmedSurfaceVector = std::vector<std::unique_ptr<HwNlibTrimmedSurface>>;

// What a read hands out.
struct HwNlibContents {
  double fileTolerance = 0;
  HwPointVector points;
  HwCurveVector curves;
  HwSurfaceVector surfaces;
  HwTrimmedSurfaceVector trimmedSurfaces;
};

// Told of the progress of a read; a code other than HW_OK from any call stops the read with it.
class HwProgressTrackerInterface {
public:
  virtual ~HwProgressTrackerInterface() = default;
  virtual int StartCountdown(int count) = 0;
  virtual int Tick() = 0;
  virtual int Heartbeat() = 0;
  virtual int EndCountdown() = 0;
};

// The IGES global section.
struct HwIgesGlobal {
  std::string senderId, fileName, systemId, preprocessorVersion;
  double modelScale = 1;
  int unitFlag = 0;
  std::string date;
  double resolution = 0, maxCoordinate = 0;
  std::string author, organisation;
  int igesVersion = 0;
  std::string unitName;
};

// The global section of an IGES file. HW_FAILURE for an empty path, HW_READ_FAILED otherwise.
int HwIgesReadGlobal(const std::string &path, HwIgesGlobal *out);
// Every face of the file as a trimmed surface (a face bounded by its whole surface as a surface),
// every free edge or wire as a curve, every free vertex as a point, in the file's length unit.
// The tracker may be null. HW_FAILURE for an empty path, HW_READ_FAILED for a file that cannot
// be read or translated; *out is filled only on success.
int HwNlibIgesRead(const std::string &path, HwNlibContents *out, HwProgressTrackerInterface *tracker);
// The same for a STEP file, in millimetres.
int HwNlibStepRead(const std::string &path, HwNlibContents *out, HwProgressTrackerInterface *tracker);
// Makes the kit's process-wide state once (the readers call it themselves): its messages go to
// HwLogPath(), Open CASCADE's tables and controllers are made.
void HwPrepareKit();
// Where the kit's messages go: a file in the temporary folder.
std::string HwLogPath();
