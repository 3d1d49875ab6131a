#pragma once
// 3DM import in three stages over the model the 3DM converter reads (RhinoConverter.h):
// reading the file's tables and objects, breps and meshes into a geometry set, curves and points
// into kernel curves of a curve set; and the open sequence that runs them for the document.
//
// Object and attribute arrays are PtrArrays of RhinoItem records (RhinoObject and
// RhinoAttributes), freed with Rhino2InterfaceFreeObjectList. Layer arrays hold ImportedLayer
// records, attribute arrays ImportedObjectAttributes records (ImportedAttributes.h).
//
// Statuses: 0, -2 bad argument, -7 out of memory, -8 file not found, -9 missing object, -20
// user abort, -53 kernel rejection, -55 a damaged 3DM file (or no converter), -56 nothing loaded.

#include <string>
#include <vector>

#include "core/bs.h"
#include "import/RhinoModel.h"

struct CurveSet;
struct GeomSet;
struct Mesh;
struct NlibSurface;
struct NurbsBody;
struct NurbsCurveNode;
struct NurbsSurface;
struct PtrArray;
struct Ring;
struct stacks;

enum : int { RHINO_ST_NOTHING_LOADED = -56 };

// Flags of Rhino2InterfaceCreateSurfaces.
enum : int { RHINO_CONVERT_MESHES = 1, RHINO_CONVERT_BREPS = 2 };

// Materials and layers of the last file read, in table order.
extern std::vector<RhinoMaterial> g_3dmMaterials;
extern std::vector<RhinoLayer> g_3dmLayers;

// ---- Reading --------------------------------------------------------------------------------

// Reads the file: materials and layers into the global tables (an unreadable entry replaced by a
// default one with its index), one ImportedLayer per layer appended to `layers` (may be null),
// and every object of the filter (points, point sets, curves, surfaces, breps, meshes) appended
// to `objects` with its attribute block at the same position of `attributes`. *unitSystem is set
// once the settings are read. `version` is not read. 0, -8, -20, -55, or -7 for a failed append;
// what was appended stays for the caller to free. Runs in a busy state with the progress bar
// "Loading File".
int Rhino2InterfaceReadFile(int version, const char *path, PtrArray *objects, PtrArray *attributes, PtrArray *layers,
                            int *unitSystem);
// The tables and objects of a model the converter gave, as Rhino2InterfaceReadFile takes them
// (the objects it appends are moved out of the model). 0, -20, -7.
int Rhino2InterfaceReadModel(RhinoFile *file, PtrArray *objects, PtrArray *attributes, PtrArray *layers,
                             int *unitSystem);
// The sentence that explains the last failure of Rhino2InterfaceReadFile ("" after success).
const std::string &Rhino2InterfaceLastMessage();
// units 1 millimetres, 0 inches, -1 unknown; the scale turns file coordinates into those units.
void Rhino2InterfaceGetUnitScale(int unitSystem, int *units, double *scale);
// Objects that are breps or surfaces, and meshes; 0 for a null array.
int Rhino2InterfaceCountSurfaces(const PtrArray *objects);
int Rhino2InterfaceCountMeshes(const PtrArray *objects);
// Deletes every item of the array, frees it and nulls the pointer; 0, also for null.
int Rhino2InterfaceFreeObjectList(PtrArray **list);
// Empties both global tables.
void Rhino2InterfaceFreeTables();

// ---- Attributes -----------------------------------------------------------------------------

// Appends one ImportedObjectAttributes built from the block (own colour, layer index, name,
// colour-by-layer); the layer name is the document's. 0; -9 for a null argument; -7.
int Rhino2InterfaceAddAttributes(const RhinoAttributes *block, PtrArray *array);
// Display colour by the colour source (layer, object, material); 128, 128, 128 for none or unset.
ColorRGB Rhino2InterfaceGetObjectColour(const RhinoAttributes *block);
// Render material by the material source; a default one with index -1 when none applies.
RhinoMaterial Rhino2InterfaceGetRenderMaterial(const RhinoAttributes *block);

// ---- Breps and meshes -----------------------------------------------------------------------

// Converts breps (flag 2) and meshes (flag 1) of the object array into the set, one attribute
// record per face and per mesh. The set must have its kernel context. Busy state with the bar
// "Creating Objects". 0, -20, or the first failure (what was moved into the set stays).
int Rhino2InterfaceCreateSurfaces(int flags, const char *path, PtrArray *objects, PtrArray *attributes,
                                  PtrArray *surfaceAttributes, GeomSet *set);
// One NurbsBody appended to *bodies and one NurbsSurface per face with a surface to *surfaces
// (rings made when null). 0, -7, -53.
int Rhino2InterfaceConvertBrep(const RhinoBrep *brep, const RhinoAttributes *block, Ring **bodies, Ring **surfaces,
                               stacks *context);
// Fills the eight rings of a zeroed body. A surface without a NURBS form keeps a null entry in
// `surfaces`, so that later faces find theirs. 0, -7, -53.
int Rhino2InterfaceBuildBody(const RhinoBrep *brep, NurbsBody *body, stacks *context);
// The face's loops (the first one's inner-loop list linking the others) and its surface. -9 for a
// face whose surface has no entry.
int Rhino2InterfaceBuildFace(const RhinoBrep *brep, int faceIndex, NurbsBody *body, NurbsSurface *surface);
// Appends the surface's holder to the body's `surfaces` (a null holder for a null surface).
int Rhino2InterfaceConvertSurface(const RhinoNurbsSurface *surface, NurbsBody *body, stacks *context);
// The kernel surface of the NURBS data in the context, stored in the holder. 0, -7, -53.
int ReadSurface(const RhinoNurbsSurface *surface, NlibSurface *holder, stacks *context);
// 1 when the face is the whole of its surface: one loop, every trim's 2D curve on one side of the
// parameter rectangle.
int Rhino2InterfaceFaceIsWhole(const NurbsSurface *face);
// The mesh of the faces, quads split on the shorter diagonal, named after the path. 0, -9 for no
// mesh, -2 for a mesh without faces, -7.
int Rhino2InterfaceConvertMesh(const char *path, const RhinoMesh *mesh, Mesh **out);

// ---- Curves ---------------------------------------------------------------------------------

// Converts every curve and point object into nodes of the set's nurbsCurves ring, one attribute
// record per converted object. Busy state with the bar "Faceting Curves". 0, -20, or the first
// failure.
int Rhino2InterfaceCreateCurves(PtrArray *objects, PtrArray *attributes, PtrArray *curveAttributes, CurveSet *set);
// The kernel curve of the NURBS data in the context; the node's closed flag. 0, -7, -53.
int ReadCurve(const RhinoNurbsCurve *curve, int closed, NurbsCurveNode *node, stacks *context);
// One node for a curve with a NURBS form, appended to *ring (made when null); nothing otherwise.
int Rhino2InterfaceConvertCurve(const RhinoCurve *curve, Ring **ring, stacks *context);
// A polycurve: one segment as that segment; two or more as one composite node of the segments
// that convert (none: nothing appended).
int Rhino2InterfaceConvertPolyCurve(const RhinoCurve *curve, Ring **ring, stacks *context);
// A point object as a node of a point curve.
int Rhino2InterfaceConvertPoint(const RhinoObject *point, Ring **ring, stacks *context);
// A brep curve: a polycurve as one composite node, any other as a single node; a curve without a
// NURBS form as a node without kernel curve, so that the brep's indexes still address their
// curves.
int Rhino2InterfaceConvertBrepCurve(const RhinoCurve *curve, Ring **ring, stacks *context);

// ---- The document's open sequence ------------------------------------------------------------

enum Rhino2OpenMode : int {
  RHINO_OPEN_MODEL = 0,   // breps and curves
  RHINO_OPEN_MESHES = 1,  // meshes and curves
  RHINO_OPEN_STOCK = 2,   // breps and curves, for the stock
};

// What an open hands to the document: the sets (null when empty), the attribute records paired
// with their objects (layer names filled from the layer records), the layer records, and the
// units of both sets. The caller frees it with Rhino2InterfaceFreeImport.
struct Rhino2Import {
  GeomSet *geometry = nullptr;
  CurveSet *curves = nullptr;
  PtrArray *curveAttributes = nullptr;
  PtrArray *surfaceAttributes = nullptr;
  PtrArray *layers = nullptr;
  int units = 1;
};

// Reads the file and converts it: the geometry and curve sets are scaled by the unit table and
// labelled with its units (an unknown unit: unscaled, in documentUnits); NURBS faces are faceted
// and kernel curves stroked at the tolerance. Then the layer name of every record is filled from
// the layer records by its layer index (empty for an index outside them). 0; -56 when neither
// set holds anything; the first failure otherwise (nothing handed out). *message says why.
int Rhino2InterfaceOpen(const char *path, Rhino2OpenMode mode, int documentUnits, double tolerance,
                        Rhino2Import *out, std::string *message);
// As Rhino2InterfaceOpen, faceting and stroking at the tolerance of the sets' unit system
// (tolerance[0] inch, tolerance[1] millimetre).
int Rhino2InterfaceOpenInUnits(const char *path, Rhino2OpenMode mode, int documentUnits, const double tolerance[2],
                               Rhino2Import *out, std::string *message);
// Fills layerName of every record from the layer array by its layerIndex; "" outside the array.
void Rhino2InterfaceCopyNames(PtrArray *attributes, const PtrArray *layers);
// Frees everything an open handed out and empties the record.
void Rhino2InterfaceFreeImport(Rhino2Import *import);
