#pragma once
// Model objects: the curves (MCurve, owning a Trace) and surfaces (MSurface, owning a Mesh) of a
// document, with the bookkeeping the database and undo work with. Geometry work goes through the
// object's wrapper (CCurveGeometry, CSurfaceGeometry), drawing and picking through the
// database's CModelDisplay. Every model class can be created by its runtime-class name.
//
// Invariants: an object owns its wrapper, the wrapper owns its engine record unless detached;
// m_listState equals the mask of the last database list the object was moved to.

#include <cstdint>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/bs.h"
#include "core/mesh.h"
#include "trace/trace.h"

class MDataBase;
class CLayer;
struct LayerAttributes;
struct PickPoint;
struct PickResult;

// Type bits (m_type).
enum : int {
  MODEL_TYPE_GRAPHIC = 0x1,
  MODEL_TYPE_CURVE = 0x8,
  MODEL_TYPE_SURFACE = 0x10,
  MODEL_TYPE_POINT = 0x20,
  MODEL_TYPE_LINE = 0x40,
  MODEL_TYPE_POLYLINE = 0x80,
  MODEL_TYPE_ARC = 0x100,
  MODEL_TYPE_CIRCLE = 0x200,
  MODEL_TYPE_PLANE = 0x400,
};

// List states (m_listState) and the masks of the database's lists.
enum : int {
  MODEL_LIST_SELECTED = 1,
  MODEL_LIST_MODEL = 2,
  MODEL_LIST_TRASH = 4,
};

// Undo states (m_undoState), set by the undo machinery.
enum : int {
  MODEL_UNDO_ADDED = 2,
  MODEL_UNDO_DELETED = 4,
  MODEL_UNDO_CHANGED = 8,
};

// Draw flags.
enum : int {
  MODEL_DRAW_BUFFER = 0x4,       // into the current buffer instead of the front buffer
  MODEL_DRAW_SELECTED = 0x10,    // in the selection colour
  MODEL_DRAW_BACKGROUND = 0x80,  // in the background colour: erases the object
};

// Filter of the filtered selection: type bits accepted, and the basic colours accepted
// (colourMarks[i] == 1) when colourCount is 1 or more.
struct ObjectFilter {
  int typeMask;
  int colourCount;
  const int *colourMarks;
};

// A node of a chain of point arrays (Point3 elements), filled by TessellateTo.
struct PointChainNode {
  PointChainNode *next;
  ElemArray *points;
};

class MObject {
public:
  MObject() = default;
  virtual ~MObject() = default;
  MObject(const MObject &) = delete;
  MObject &operator=(const MObject &) = delete;

  virtual const char *GetRuntimeClassName() const { return "MObject"; }
  virtual int GetType() const { return m_type; }
  virtual void SetType(int type) { m_type = type; }
  virtual void AddType(int type) { m_type |= type; }
  virtual void SetStamp(int stamp) { m_stamp = stamp; }
  virtual int GetStamp() const { return m_stamp; }
  // A curve: the shared point array of its tessellation into node->points (valid until the next
  // curve tessellation). A surface: see CSurfaceGeometry::TessellateTo.
  virtual void TessellateTo(double /*tolerance*/, PointChainNode * /*node*/) {}
  // The points of the object at the tolerance; null when there are none. Curves hand out the
  // shared array (not owned, valid until the next curve tessellation), surfaces a new one that
  // the caller frees with arrayFree.
  virtual ElemArray *Tessellate(double /*tolerance*/) { return nullptr; }

  int m_undoState = 0;
  int m_listState = 0;
  int m_stamp = 0;
  int m_type = 0;
  MDataBase *m_pDataBase = nullptr;
};

class CGeometry;
class CCurveGeometry;
class CSurfaceGeometry;

class MGraphic : public MObject {
public:
  MGraphic() { InitAttributes(); }
  const char *GetRuntimeClassName() const override { return "MGraphic"; }
  ElemArray *Tessellate(double tolerance) override;

  virtual void ReleaseGeometry() {}
  virtual void GetBoxTransformed(const PlaneFrame * /*frame*/, BBox * /*box*/) const {}
  virtual void GetBox(BBox * /*box*/) const {}
  virtual void GetColor(uint8_t rgb[3]) const;
  virtual void SetColor(const uint8_t rgb[3]);
  virtual void Erase(int /*flags*/) {}
  virtual void DrawSelected(int /*flags*/) {}
  // A new object of the same class with a copy of the geometry and the attributes, in no list
  // and without name, stamp, in-use flag or links; null when the geometry cannot be copied.
  virtual MGraphic *Clone() const { return nullptr; }
  virtual void Translate(const Point3 * /*vector*/) {}
  virtual void Rotate(const Point3 * /*centre*/, const Point3 * /*axis*/, double /*angle*/) {}
  virtual void Scale(double /*sx*/, double /*sy*/, double /*sz*/) {}
  virtual void Mirror(const Point3 * /*point*/, int /*plane*/) {}
  virtual void Transform(int /*inverse*/, const PlaneFrame * /*frame*/) {}
  virtual void DrawWithAttributes(const uint8_t /*rgb*/[3], int /*attribute*/, int /*flags*/) {}
  virtual void Draw(int /*flags*/) {}
  // Whether the pick hits the object; *distance -1.0 when the layer is not pickable.
  virtual bool HitTest(const PickPoint & /*pick*/, double * /*distance*/) { return false; }
  virtual bool IsInRegion(const Trace * /*region*/) { return false; }
  virtual bool PickNearest(int /*mode*/, const PickPoint & /*pick*/, PickResult * /*out*/) { return false; }
  // The attributes of the object's layer; false (out untouched) when the object has none.
  virtual bool GetLayerInfo(LayerAttributes *out) const;
  virtual CGeometry *GetGeometry() const { return nullptr; }

  std::string GetName() const { return m_name; }
  void SetName(const char *name) { m_name = name != nullptr ? name : ""; }
  // The database's type name of the type bits; "" without a database.
  std::string GetTypeName() const;
  bool IsLayerHidden() const;
  bool MatchesColorFilter(ObjectFilter filter) const;
  void InitAttributes();

  bool m_inUse = false;
  uint8_t m_color[3] = {0, 0, 0};
  std::string m_name;
  int m_attribute = 1;
  CLayer *m_pLayer = nullptr;
  bool m_colorByLayer = true;

protected:
  // Visible and selectable layer (an object without a layer counts as pickable).
  bool IsPickable() const;
  // The colour to draw in: the layer's when colour-by-layer is set, else the object's.
  void DrawColor(uint8_t rgb[3]) const;
  // Database, colour, attribute word, layer, colour-by-layer, type bits and list state.
  void CopyAttributesTo(MGraphic *clone) const;
  // Layer and colour of a new object: the database's active layer and its colour.
  void TakeActiveLayer(MDataBase *db);
};

class MWire : public MGraphic {
public:
  const char *GetRuntimeClassName() const override { return "MWire"; }
  virtual void SetGeometry(CCurveGeometry * /*geometry*/) {}
};

class MFace : public MGraphic {
public:
  const char *GetRuntimeClassName() const override { return "MFace"; }
  virtual void SetGeometry(CSurfaceGeometry * /*geometry*/) {}
};

class MCurve : public MWire {
public:
  MCurve() { InitAttributes(nullptr); }
  // Takes the trace; classifies it. Not added to any list.
  MCurve(Trace *trace, MDataBase *db);
  ~MCurve() override;
  const char *GetRuntimeClassName() const override { return "MCurve"; }
  void InitAttributes(MDataBase *db);

  void TessellateTo(double tolerance, PointChainNode *node) override;
  void ReleaseGeometry() override;
  void GetBoxTransformed(const PlaneFrame *frame, BBox *box) const override;
  void GetBox(BBox *box) const override;
  void Erase(int flags) override { Draw(flags | MODEL_DRAW_BACKGROUND); }
  void DrawSelected(int flags) override { Draw(flags | MODEL_DRAW_SELECTED); }
  MGraphic *Clone() const override;
  void Translate(const Point3 *vector) override;
  void Rotate(const Point3 *centre, const Point3 *axis, double angle) override;
  void Scale(double sx, double sy, double sz) override;
  void Mirror(const Point3 *point, int plane) override;
  void Transform(int inverse, const PlaneFrame *frame) override;
  void DrawWithAttributes(const uint8_t rgb[3], int attribute, int flags) override;
  void Draw(int flags) override;
  bool HitTest(const PickPoint &pick, double *distance) override;
  bool IsInRegion(const Trace *region) override;
  bool PickNearest(int mode, const PickPoint &pick, PickResult *out) override;
  CGeometry *GetGeometry() const override;
  // Stores the wrapper (the old one is not freed).
  void SetStamp(int stamp) override {
    MGraphic::SetStamp(stamp);
    ForgetSnapBox();
  }
  void SetGeometry(CCurveGeometry *geometry) override {
    m_pGeometry = geometry;
    ForgetSnapBox();
  }

  Trace *GetTrace() const;
  int ClassifyTrace() const;
  // Radius, with the centre; -1 when there is none.
  double GetCenterAndRadius(Point3 *centre) const;
  // A lower bound of the pixel distance of any snap candidate from the pick; false when the
  // curve offers none. The candidates' box is kept until the curve is transformed, gets other
  // geometry or a new stamp (every committed change restamps it).
  bool GetPickDistanceBound(const PickPoint &pick, double *bound);
  // The box of the whole curve, arcs' bulges included; false for a curve without points. Kept
  // like the candidates' box, until the curve is transformed, gets other geometry or a new stamp.
  bool GetWholeBox(BBox *box);

  CCurveGeometry *m_pGeometry = nullptr;
  double m_radius = -1.0;
  // Set while the database holds intersection pairs of the curve.
  bool m_hasIntersections = false;

private:
  // Forgets both cached boxes.
  void ForgetSnapBox() {
    m_snapBoxTrace = nullptr;
    m_wholeBoxTrace = nullptr;
  }
  const Trace *m_snapBoxTrace = nullptr;
  int m_snapBoxStamp = 0;
  bool m_snapBoxValid = false;
  BBox m_snapBox{};
  const Trace *m_wholeBoxTrace = nullptr;
  int m_wholeBoxStamp = 0;
  bool m_wholeBoxValid = false;
  BBox m_wholeBox{};
};

class MSurface : public MFace {
public:
  MSurface() { InitAttributes(nullptr); }
  // Takes the mesh. Not added to any list.
  MSurface(Mesh *mesh, MDataBase *db);
  ~MSurface() override;
  const char *GetRuntimeClassName() const override { return "MSurface"; }
  void InitAttributes(MDataBase *db);

  void ReleaseGeometry() override;
  void GetBoxTransformed(const PlaneFrame *frame, BBox *box) const override;
  void GetBox(BBox *box) const override;
  void Erase(int flags) override { Draw(flags | MODEL_DRAW_BACKGROUND); }
  void DrawSelected(int flags) override { Draw(flags | MODEL_DRAW_SELECTED); }
  MGraphic *Clone() const override;
  void Translate(const Point3 *vector) override;
  void Rotate(const Point3 *centre, const Point3 *axis, double angle) override;
  void Scale(double sx, double sy, double sz) override;
  void Mirror(const Point3 *point, int plane) override;
  void Transform(int inverse, const PlaneFrame *frame) override;
  void DrawWithAttributes(const uint8_t rgb[3], int attribute, int flags) override;
  void Draw(int flags) override;
  bool HitTest(const PickPoint &pick, double *distance) override;
  bool IsInRegion(const Trace *region) override;
  bool PickNearest(int mode, const PickPoint &pick, PickResult *out) override;
  CGeometry *GetGeometry() const override;
  void SetGeometry(CSurfaceGeometry *geometry) override { m_pGeometry = geometry; }

  Mesh *GetMesh() const;

  CSurfaceGeometry *m_pGeometry = nullptr;
};

// Geometry wrappers. Every operation does nothing when the wrapper holds no engine record.
class CGeometry {
public:
  virtual ~CGeometry() = default;
  CGeometry(const CGeometry &) = delete;
  CGeometry &operator=(const CGeometry &) = delete;
  virtual int IsValid() const = 0;
  virtual void FreeEngine() {}
  virtual void GetBoxTransformed(const PlaneFrame * /*frame*/, BBox * /*box*/) const {}
  virtual void GetBox(BBox * /*box*/) const {}
  virtual CGeometry *Copy() const { return nullptr; }
  virtual void Translate(const Point3 * /*vector*/) {}
  virtual void Rotate(const Point3 * /*centre*/, const Point3 * /*axis*/, double /*angle*/) {}
  virtual void Scale(double /*sx*/, double /*sy*/, double /*sz*/) {}
  virtual void Mirror(const Point3 * /*point*/, int /*plane*/) {}
  virtual ElemArray *Tessellate(double /*tolerance*/) { return nullptr; }
  virtual void Transform(int /*inverse*/, const PlaneFrame * /*frame*/) {}
  // Forgets the engine record without freeing it.
  void Detach() { m_pEngine = nullptr; }

protected:
  CGeometry() = default;
  void *m_pEngine = nullptr;
};

class CCurveGeometry : public CGeometry {
public:
  explicit CCurveGeometry(Trace *trace) { m_pEngine = trace; }
  ~CCurveGeometry() override { FreeEngine(); }
  int IsValid() const override { return 1; }
  void FreeEngine() override;
  void GetBoxTransformed(const PlaneFrame *frame, BBox *box) const override;
  void GetBox(BBox *box) const override;
  CGeometry *Copy() const override;
  void Translate(const Point3 *vector) override;
  void Rotate(const Point3 *centre, const Point3 *axis, double angle) override;
  void Scale(double sx, double sy, double sz) override;
  void Mirror(const Point3 *point, int plane) override;
  // The shared array (see MObject::Tessellate); null without a trace or when memory runs out.
  ElemArray *Tessellate(double tolerance) override;
  void TessellateTo(double tolerance, PointChainNode *node);
  void Transform(int inverse, const PlaneFrame *frame) override;
  Trace *GetTrace() const { return static_cast<Trace *>(m_pEngine); }
};

class CSurfaceGeometry : public CGeometry {
public:
  explicit CSurfaceGeometry(Mesh *mesh) { m_pEngine = mesh; }
  ~CSurfaceGeometry() override { FreeEngine(); }
  int IsValid() const override { return 1; }
  void FreeEngine() override;
  void GetBoxTransformed(const PlaneFrame *frame, BBox *box) const override;
  void GetBox(BBox *box) const override;
  CGeometry *Copy() const override;
  void Translate(const Point3 *vector) override;
  void Rotate(const Point3 *centre, const Point3 *axis, double angle) override;
  void Scale(double sx, double sy, double sz) override;
  void Mirror(const Point3 *point, int plane) override;
  // The stroked points of the mesh's edge curves in a new array (caller frees); null for none.
  ElemArray *Tessellate(double tolerance) override;
  // The edge curves go to *edges (caller frees them with traceFreeList); the chain from `first`
  // is extended to one node per edge curve (new nodes and arrays belong to the caller), each
  // node's array receiving the stroked points of its curve.
  void TessellateTo(double tolerance, PointChainNode *first, TraceList *edges);
  void Transform(int inverse, const PlaneFrame *frame) override;
  Mesh *GetMesh() const { return static_cast<Mesh *>(m_pEngine); }
};

// Appends the stroked points of a trace to a Point3 array by the curve tessellation's rules
// (a segment's first point only for the first segment). -7 without memory.
int modelStrokeTrace(double tolerance, const Trace *trace, ElemArray *points);

// Runtime classes created by name. The model classes ("MObject", "MGraphic", "MWire", "MCurve",
// "MFace", "MSurface", "CLayer") are known from the start; others register.
using ModelFactory = MObject *(*)();
void modelRegisterClass(const char *name, ModelFactory factory);
// A new object of the named class (the caller owns it); null for an unknown name.
MObject *modelCreateObject(const char *name);
