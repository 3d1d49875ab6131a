#pragma once
// The contents of a 3DM model as the 3DM converter (a Node.js script over a WebAssembly build of
// the 3DM library, in platform/rhino/) describes them: unit system, materials, layers, and the
// objects with their attribute blocks. The records stand for the library's own objects; the
// import stages (Rhino2Interface.h) work on them.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/bs.h"

// Object type bits of the 3DM library; the importer reads the kinds of mask 63.
enum : int32_t {
  RHINO_OBJECT_POINT = 1,
  RHINO_OBJECT_POINTSET = 2,
  RHINO_OBJECT_CURVE = 4,
  RHINO_OBJECT_SURFACE = 8,
  RHINO_OBJECT_BREP = 16,
  RHINO_OBJECT_MESH = 32,
  RHINO_OBJECT_FILTER = 63,
};

// Colour and material sources of an attribute block.
enum : int32_t {
  RHINO_COLOR_FROM_LAYER = 0,
  RHINO_COLOR_FROM_OBJECT = 1,
  RHINO_COLOR_FROM_MATERIAL = 2,
  RHINO_COLOR_FROM_PARENT = 3,
  RHINO_MATERIAL_FROM_LAYER = 0,
  RHINO_MATERIAL_FROM_OBJECT = 1,
};

// Brep trim types.
enum : int32_t {
  RHINO_TRIM_UNKNOWN = 0,
  RHINO_TRIM_BOUNDARY = 1,
  RHINO_TRIM_MATED = 2,
  RHINO_TRIM_SEAM = 3,
  RHINO_TRIM_SINGULAR = 4,
  RHINO_TRIM_CURVE_ON_SURFACE = 5,
  RHINO_TRIM_POINT_ON_SURFACE = 6,
  RHINO_TRIM_SLIT = 7,
};

// An RGBA colour; alpha 255 with red, green and blue 255 is the library's "unset" colour.
struct RhinoColour {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

// Control point: the Euclidean point and its weight.
struct RhinoPoint4 {
  double x = 0, y = 0, z = 0, w = 1;
};

// A NURBS curve: knots holds order + point count values, the superfluous first and last knots
// included.
struct RhinoNurbsCurve {
  int32_t dimension = 3;
  int32_t degree = 1;
  int32_t rational = 0;
  std::vector<double> knots;
  std::vector<RhinoPoint4> points;
};

enum RhinoCurveKind : int32_t { RHINO_CURVE_NURBS, RHINO_CURVE_POLY, RHINO_CURVE_OTHER };

// A curve: a NURBS curve, a polycurve of segments (a null segment is one the library could not
// give), or a curve without a NURBS form.
struct RhinoCurve {
  RhinoCurveKind kind = RHINO_CURVE_OTHER;
  int32_t closed = 0;
  RhinoNurbsCurve nurbs;
  std::vector<std::unique_ptr<RhinoCurve>> segments;
};

// A NURBS surface; the knot vectors as for curves; points u-major (index i * count[1] + j).
struct RhinoNurbsSurface {
  int32_t degree[2] = {1, 1};
  int32_t rational = 0;
  int32_t count[2] = {0, 0};
  std::vector<double> knots[2];
  std::vector<RhinoPoint4> points;
};

struct RhinoBrepEdge {
  int32_t curve = -1;   // index into curves3d
  int32_t start = -1, end = -1;
};

struct RhinoBrepTrim {
  int32_t edge = -1;
  int32_t reversed = 0;
  int32_t start = -1, end = -1;
  int32_t type = RHINO_TRIM_UNKNOWN;
  int32_t loop = -1;
  int32_t curve2d = -1;   // index into curves2d; -1 when the model gives none
};

struct RhinoBrepLoop {
  int32_t face = -1;
  int32_t type = 0;
  std::vector<int32_t> trims;
};

struct RhinoBrepFace {
  int32_t surface = -1;
  int32_t reversed = 0;
  std::vector<int32_t> loops;
};

// Every index of a brep has been checked against its list by the reader.
struct RhinoBrep {
  std::vector<std::unique_ptr<RhinoNurbsSurface>> surfaces;   // null: no NURBS form
  std::vector<Point3> vertices;
  std::vector<std::unique_ptr<RhinoCurve>> curves3d;
  std::vector<std::unique_ptr<RhinoCurve>> curves2d;
  std::vector<RhinoBrepEdge> edges;
  std::vector<RhinoBrepTrim> trims;
  std::vector<RhinoBrepLoop> loops;
  std::vector<RhinoBrepFace> faces;
};

// Single-precision vertices; a face whose third and fourth indexes are equal is a triangle.
struct RhinoMesh {
  std::vector<std::array<float, 3>> vertices;
  std::vector<std::array<int32_t, 4>> faces;
};

// The library's objects and attribute blocks share one base so that a list of both is freed
// alike.
struct RhinoItem {
  virtual ~RhinoItem() = default;
};

struct RhinoObject : RhinoItem {
  int32_t type = 0;                    // RHINO_OBJECT_* bit
  std::unique_ptr<RhinoCurve> curve;   // curves
  std::unique_ptr<RhinoBrep> brep;     // breps
  std::unique_ptr<RhinoMesh> mesh;     // meshes
  Point3 point{};                      // points
};

struct RhinoAttributes : RhinoItem {
  std::string name;   // UTF-8
  int32_t layerIndex = 0;
  int32_t colorSource = RHINO_COLOR_FROM_LAYER;
  RhinoColour color;
  int32_t materialSource = RHINO_MATERIAL_FROM_LAYER;
  int32_t materialIndex = -1;
};

struct RhinoLayer {
  std::string name;   // UTF-8
  RhinoColour color;
  int32_t visible = 1;
  int32_t renderMaterialIndex = -1;
  int32_t index = 0;   // position in the table
};

struct RhinoMaterial {
  RhinoColour diffuse{128, 128, 128, 255};
  int32_t index = -1;
};

struct RhinoFileObject {
  std::unique_ptr<RhinoObject> object;   // null: a kind the converter does not describe
  std::unique_ptr<RhinoAttributes> attributes;
};

// A model as read from the converter. A null table entry is one that could not be read.
struct RhinoFile {
  int32_t unitSystem = 0;
  std::vector<std::unique_ptr<RhinoMaterial>> materials;
  std::vector<std::unique_ptr<RhinoLayer>> layers;
  std::vector<RhinoFileObject> objects;
  int32_t objectTableDamaged = 0;   // 1: the objects end early at a damaged entry
};
