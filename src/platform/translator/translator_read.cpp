// Reading IGES and STEP files through Open CASCADE's XCAF readers into the translator's objects.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <optional>

#include <BSplCLib.hxx>
#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <Geom2dConvert.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <GeomConvert.hxx>
#include <GeomProjLib.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Hyperbola.hxx>
#include <Geom_Line.hxx>
#include <Geom_Parabola.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <IGESCAFControl_Reader.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESData_GlobalSection.hxx>
#include <IGESData_IGESModel.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <Precision.hxx>
#include <Quantity_Color.hxx>
#include <STEPCAFControl_Controller.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_HSequenceOfExtendedString.hxx>
#include <TCollection_AsciiString.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_LayerTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XSControl_WorkSession.hxx>

#include "platform/translator/translator.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define SPINDARA_LSAN 1
#else
#define SPINDARA_LSAN 0
#endif

namespace {

// A parameter range shorter than this gives no curve.
constexpr double kShortestRange = 1e-12;
// Millimetres in a metre: the document's length unit is given in metres.
constexpr double kMillimetresPerMetre = 1000.0;

std::string text(const Handle(TCollection_HAsciiString) &s) {
  return s.IsNull() ? std::string() : std::string(s->ToCString());
}

HwNurbsData fromCurve(Handle(Geom_BSplineCurve) curve) {
  if (curve->IsPeriodic()) {
    curve = Handle(Geom_BSplineCurve)::DownCast(curve->Copy());
    curve->SetNotPeriodic();
  }
  HwNurbsData data;
  data.degree = curve->Degree();
  for (int i = 1; i <= curve->NbPoles(); ++i) {
    const gp_Pnt p = curve->Pole(i);
    data.poles.insert(data.poles.end(), {p.X(), p.Y(), p.Z(), curve->Weight(i)});
  }
  const TColStd_Array1OfReal &knots = curve->KnotSequence();
  for (int i = knots.Lower(); i <= knots.Upper(); ++i) data.knots.push_back(knots(i));
  return data;
}

HwNurbsData fromCurve2d(Handle(Geom2d_BSplineCurve) curve) {
  if (curve->IsPeriodic()) {
    curve = Handle(Geom2d_BSplineCurve)::DownCast(curve->Copy());
    curve->SetNotPeriodic();
  }
  HwNurbsData data;
  data.degree = curve->Degree();
  for (int i = 1; i <= curve->NbPoles(); ++i) {
    const gp_Pnt2d p = curve->Pole(i);
    data.poles.insert(data.poles.end(), {p.X(), p.Y(), 0.0, curve->Weight(i)});
  }
  const TColStd_Array1OfReal &knots = curve->KnotSequence();
  for (int i = knots.Lower(); i <= knots.Upper(); ++i) data.knots.push_back(knots(i));
  return data;
}

// The B-spline of a curve's range, running the other way when reversed; nothing when it has none.
std::optional<HwNurbsData> nurbsOf(const Handle(Geom_Curve) &curve, double first, double last, bool reversed) {
  if (curve.IsNull() || !(last - first > kShortestRange)) return std::nullopt;
  Handle(Geom_BSplineCurve) b = GeomConvert::CurveToBSplineCurve(new Geom_TrimmedCurve(curve, first, last));
  if (b.IsNull()) return std::nullopt;
  if (reversed) b->Reverse();
  return fromCurve(b);
}

std::optional<HwNurbsData> nurbsOf2d(const Handle(Geom2d_Curve) &curve, double first, double last, bool reversed) {
  if (curve.IsNull() || !(last - first > kShortestRange)) return std::nullopt;
  Handle(Geom2d_BSplineCurve) b = Geom2dConvert::CurveToBSplineCurve(new Geom2d_TrimmedCurve(curve, first, last));
  if (b.IsNull()) return std::nullopt;
  if (reversed) b->Reverse();
  return fromCurve2d(b);
}

int minorTypeOf(Handle(Geom_Curve) curve) {
  while (auto trimmed = Handle(Geom_TrimmedCurve)::DownCast(curve)) curve = trimmed->BasisCurve();
  if (curve->IsKind(STANDARD_TYPE(Geom_Line))) return HW_CURVE_LINE;
  if (curve->IsKind(STANDARD_TYPE(Geom_Circle))) return HW_CURVE_CIRCLE;
  if (curve->IsKind(STANDARD_TYPE(Geom_Ellipse))) return HW_CURVE_ELLIPSE;
  if (curve->IsKind(STANDARD_TYPE(Geom_Parabola)) || curve->IsKind(STANDARD_TYPE(Geom_Hyperbola)))
    return HW_CURVE_CONIC;
  return HW_CURVE_NURBS;
}

// Attributes as XCAF gives them; unset ones are inherited from the enclosing label.
struct Style {
  std::optional<Quantity_Color> colour;
  std::optional<std::vector<int>> levels;
  std::optional<std::string> name;

  Style over(const Style &base) const {
    Style s = base;
    if (colour) s.colour = colour;
    if (levels) s.levels = levels;
    if (name) s.name = name;
    return s;
  }

  std::vector<HwAttribute> attributes() const {
    std::vector<HwAttribute> out;
    if (colour) {
      HwAttribute a;
      a.type = HW_ATTRIBUTE_COLOUR;
      const double c[3] = {colour->Red(), colour->Green(), colour->Blue()};
      for (int i = 0; i < 3; ++i) a.colour[i] = static_cast<int>(std::lround(c[i] * 100.0));
      out.push_back(a);
    }
    if (levels && !levels->empty()) {
      HwAttribute a;
      a.type = HW_ATTRIBUTE_LEVEL;
      a.levels = *levels;
      out.push_back(a);
    }
    if (name && !name->empty()) {
      HwAttribute a;
      a.type = HW_ATTRIBUTE_NAME;
      a.name = *name;
      out.push_back(a);
    }
    return out;
  }
};

// Kinds of colour asked for by what the object is.
enum class Kind { Surface, Curve, Point };

struct Walker {
  Handle(XCAFDoc_ShapeTool) shapes;
  Handle(XCAFDoc_ColorTool) colours;
  Handle(XCAFDoc_LayerTool) layers;
  HwNlibContents *out = nullptr;
  HwProgressTrackerInterface *tracker = nullptr;

  Style styleOf(const TDF_Label &label, Kind kind) const {
    Style s;
    Quantity_Color c;
    // The colour of the object's kind first, then the general one, then the other kind's.
    const XCAFDoc_ColorType first = kind == Kind::Surface ? XCAFDoc_ColorSurf : XCAFDoc_ColorCurv;
    const XCAFDoc_ColorType last = kind == Kind::Surface ? XCAFDoc_ColorCurv : XCAFDoc_ColorSurf;
    if (colours->GetColor(label, first, c) || colours->GetColor(label, XCAFDoc_ColorGen, c) ||
        colours->GetColor(label, last, c))
      s.colour = c;
    Handle(TColStd_HSequenceOfExtendedString) names;
    if (layers->GetLayers(label, names) && !names.IsNull() && names->Length() > 0) {
      std::vector<int> levels;
      for (int i = 1; i <= names->Length(); ++i) {
        const TCollection_AsciiString layer(names->Value(i));
        char *end = nullptr;
        errno = 0;
        const long level = std::strtol(layer.ToCString(), &end, 10);
        if (end != layer.ToCString() && *end == '\0' && errno == 0 && level >= INT32_MIN && level <= INT32_MAX)
          levels.push_back(static_cast<int>(level));
      }
      s.levels = levels;
    }
    Handle(TDataStd_Name) name;
    if (label.FindAttribute(TDataStd_Name::GetID(), name)) s.name = TCollection_AsciiString(name->Get()).ToCString();
    return s;
  }

  int tick() const { return tracker == nullptr ? HW_OK : tracker->Tick(); }

  // The sub-shapes of a simple shape label with labels of their own, by their shared shape.
  void subStyles(const TDF_Label &label, std::map<const TopoDS_TShape *, TDF_Label> *found) const {
    TDF_LabelSequence subs;
    shapes->GetSubShapes(label, subs);
    for (int i = 1; i <= subs.Length(); ++i) {
      const TopoDS_Shape s = XCAFDoc_ShapeTool::GetShape(subs(i));
      if (!s.IsNull()) (*found)[s.TShape().get()] = subs(i);
      subStyles(subs(i), found);
    }
  }

  Style styleFor(const TopoDS_Shape &s, Kind kind, const Style &base,
                 const std::map<const TopoDS_TShape *, TDF_Label> &subs) const {
    const auto it = subs.find(s.TShape().get());
    return it == subs.end() ? base : styleOf(it->second, kind).over(base);
  }

  void addFace(const TopoDS_Face &face, const Style &style) {
    auto trimmed = std::make_unique<HwNlibTrimmedSurface>();
    trimmed->attributes = style.attributes();
    trimmed->basis = std::make_unique<HwNlibSurface>();
    TopoDS_Face nurbsFace = face;
    Handle(Geom_BSplineSurface) surface;
    try {
      BRepBuilderAPI_NurbsConvert convert(face, Standard_True);
      if (convert.IsDone() && !convert.Shape().IsNull()) {
        TopExp_Explorer f(convert.Shape(), TopAbs_FACE);
        if (f.More()) nurbsFace = TopoDS::Face(f.Current());
      }
      surface = Handle(Geom_BSplineSurface)::DownCast(BRep_Tool::Surface(nurbsFace));
    } catch (const Standard_Failure &) {
      surface.Nullify();
    }
    // Without a NURBS form the basis stays empty and the face is skipped when converted.
    if (!surface.IsNull()) {
      if (surface->IsUPeriodic() || surface->IsVPeriodic()) {
        surface = Handle(Geom_BSplineSurface)::DownCast(surface->Copy());
        if (surface->IsUPeriodic()) surface->SetUNotPeriodic();
        if (surface->IsVPeriodic()) surface->SetVNotPeriodic();
      }
      HwNlibSurface &b = *trimmed->basis;
      b.degreeU = surface->UDegree();
      b.degreeV = surface->VDegree();
      b.poleCountU = surface->NbUPoles();
      b.poleCountV = surface->NbVPoles();
      for (int j = 1; j <= b.poleCountV; ++j)
        for (int i = 1; i <= b.poleCountU; ++i) {
          const gp_Pnt p = surface->Pole(i, j);
          b.poles.insert(b.poles.end(), {p.X(), p.Y(), p.Z(), surface->Weight(i, j)});
        }
      const TColStd_Array1OfReal &ku = surface->UKnotSequence();
      for (int i = ku.Lower(); i <= ku.Upper(); ++i) b.knotsU.push_back(ku(i));
      const TColStd_Array1OfReal &kv = surface->VKnotSequence();
      for (int i = kv.Lower(); i <= kv.Upper(); ++i) b.knotsV.push_back(kv(i));
      b.attributes = trimmed->attributes;

      const TopoDS_Wire outer = BRepTools::OuterWire(nurbsFace);
      std::vector<TopoDS_Wire> wires;
      if (!outer.IsNull()) wires.push_back(outer);
      for (TopExp_Explorer w(nurbsFace, TopAbs_WIRE); w.More(); w.Next())
        if (!w.Current().IsSame(outer)) wires.push_back(TopoDS::Wire(w.Current()));
      for (const TopoDS_Wire &wire : wires) {
        auto loop = std::make_unique<HwNlibTrimLoop>();
        auto uv = std::make_unique<HwNlibCurve>();
        auto model = std::make_unique<HwNlibCurve>();
        uv->minorType = model->minorType = HW_CURVE_COMPOSITE;
        for (BRepTools_WireExplorer e(wire, nurbsFace); e.More(); e.Next()) {
          const TopoDS_Edge &edge = e.Current();
          const bool reversed = edge.Orientation() == TopAbs_REVERSED;
          double f = 0, l = 0;
          if (auto piece = nurbsOf2d(BRep_Tool::CurveOnSurface(edge, nurbsFace, f, l), f, l, reversed))
            uv->pieces.push_back(std::move(*piece));
          if (!BRep_Tool::Degenerated(edge))
            if (auto piece = nurbsOf(BRep_Tool::Curve(edge, f, l), f, l, reversed))
              model->pieces.push_back(std::move(*piece));
        }
        if (!uv->pieces.empty()) loop->parameterCurve = std::move(uv);
        if (!model->pieces.empty()) loop->modelCurve = std::move(model);
        if (loop->parameterCurve != nullptr || loop->modelCurve != nullptr) trimmed->loops.push_back(std::move(loop));
      }
      if (wholeSurface(*trimmed)) {
        out->surfaces.push_back(std::move(trimmed->basis));
        return;
      }
    }
    out->trimmedSurfaces.push_back(std::move(trimmed));
  }

  // One loop whose parameter curves all lie on the sides of the surface's parameter rectangle.
  static bool wholeSurface(const HwNlibTrimmedSurface &t) {
    if (t.loops.size() != 1 || t.loops[0]->parameterCurve == nullptr) return false;
    const HwNlibSurface &b = *t.basis;
    const double u0 = b.knotsU[static_cast<size_t>(b.degreeU)], u1 = b.knotsU[static_cast<size_t>(b.poleCountU)];
    const double v0 = b.knotsV[static_cast<size_t>(b.degreeV)], v1 = b.knotsV[static_cast<size_t>(b.poleCountV)];
    const double tolU = 1e-9 * std::max(1.0, u1 - u0), tolV = 1e-9 * std::max(1.0, v1 - v0);
    auto onSide = [&](double u, double v) {
      return std::abs(u - u0) <= tolU || std::abs(u - u1) <= tolU || std::abs(v - v0) <= tolV ||
             std::abs(v - v1) <= tolV;
    };
    for (const HwNurbsData &piece : t.loops[0]->parameterCurve->pieces) {
      if (piece.degree != 1 || piece.poles.size() != 8) return false;
      const double du = piece.poles[4] - piece.poles[0], dv = piece.poles[5] - piece.poles[1];
      const bool alongU = std::abs(dv) <= tolV && std::abs(piece.poles[1] - piece.poles[5]) <= tolV &&
                          (std::abs(piece.poles[1] - v0) <= tolV || std::abs(piece.poles[1] - v1) <= tolV);
      const bool alongV = std::abs(du) <= tolU &&
                          (std::abs(piece.poles[0] - u0) <= tolU || std::abs(piece.poles[0] - u1) <= tolU);
      if (!(alongU || alongV) || !onSide(piece.poles[0], piece.poles[1])) return false;
    }
    return t.loops[0]->DoesParameterSpaceLoopLookOkay(std::max(tolU, tolV));
  }

  void addCurve(const std::vector<TopoDS_Edge> &edges, const Style &style) {
    auto curve = std::make_unique<HwNlibCurve>();
    curve->attributes = style.attributes();
    for (const TopoDS_Edge &edge : edges) {
      if (BRep_Tool::Degenerated(edge)) continue;
      double f = 0, l = 0;
      const Handle(Geom_Curve) c = BRep_Tool::Curve(edge, f, l);
      if (auto piece = nurbsOf(c, f, l, edge.Orientation() == TopAbs_REVERSED)) {
        curve->pieces.push_back(std::move(*piece));
        curve->minorType = minorTypeOf(c);
      }
    }
    if (curve->pieces.empty()) return;
    if (curve->pieces.size() > 1) curve->minorType = HW_CURVE_COMPOSITE;
    out->curves.push_back(std::move(curve));
  }

  // Faces, free wires, free edges and free vertices of one simple shape.
  int addShape(const TopoDS_Shape &shape, const TDF_Label &label, const Style &style) {
    std::map<const TopoDS_TShape *, TDF_Label> subs;
    subStyles(label, &subs);
    for (TopExp_Explorer f(shape, TopAbs_FACE); f.More(); f.Next()) {
      addFace(TopoDS::Face(f.Current()), styleFor(f.Current(), Kind::Surface, style, subs));
      if (const int code = tick(); code != HW_OK) return code;
    }
    for (TopExp_Explorer w(shape, TopAbs_WIRE, TopAbs_FACE); w.More(); w.Next()) {
      std::vector<TopoDS_Edge> edges;
      for (BRepTools_WireExplorer e(TopoDS::Wire(w.Current())); e.More(); e.Next()) edges.push_back(e.Current());
      if (edges.empty())
        for (TopExp_Explorer e(w.Current(), TopAbs_EDGE); e.More(); e.Next()) edges.push_back(TopoDS::Edge(e.Current()));
      addCurve(edges, styleFor(w.Current(), Kind::Curve, style, subs));
    }
    for (TopExp_Explorer e(shape, TopAbs_EDGE, TopAbs_WIRE); e.More(); e.Next())
      addCurve({TopoDS::Edge(e.Current())}, styleFor(e.Current(), Kind::Curve, style, subs));
    for (TopExp_Explorer v(shape, TopAbs_VERTEX, TopAbs_EDGE); v.More(); v.Next()) {
      auto point = std::make_unique<HwNlibPoint>();
      const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(v.Current()));
      point->x = p.X();
      point->y = p.Y();
      point->z = p.Z();
      point->attributes = styleFor(v.Current(), Kind::Point, style, subs).attributes();
      out->points.push_back(std::move(point));
    }
    return HW_OK;
  }

  // A label and, for an assembly, its components placed where they stand.
  int walk(const TDF_Label &label, const TopLoc_Location &location, const Style &inherited, int depth) {
    if (depth > 64) return HW_READ_FAILED;   // a cycle of references
    const Style style = styleOf(label, Kind::Surface).over(inherited);
    if (XCAFDoc_ShapeTool::IsAssembly(label)) {
      TDF_LabelSequence components;
      XCAFDoc_ShapeTool::GetComponents(label, components);
      for (int i = 1; i <= components.Length(); ++i) {
        TDF_Label referred;
        if (!XCAFDoc_ShapeTool::GetReferredShape(components(i), referred)) continue;
        const Style own = styleOf(components(i), Kind::Surface).over(style);
        const int code =
            walk(referred, location * XCAFDoc_ShapeTool::GetLocation(components(i)), own, depth + 1);
        if (code != HW_OK) return code;
      }
      return HW_OK;
    }
    TopoDS_Shape shape = XCAFDoc_ShapeTool::GetShape(label);
    if (shape.IsNull()) return HW_OK;
    shape.Move(location);
    return addShape(shape, label, style);
  }
};

// Reads a file into a fresh XCAF document and walks its free shapes.
template <class Reader>
int readDocument(Reader &reader, const std::string &path, double lengthUnitMetres, HwNlibContents *contents,
                 HwProgressTrackerInterface *tracker, bool alreadyRead) {
  Handle(XCAFApp_Application) app = XCAFApp_Application::GetApplication();
  Handle(TDocStd_Document) doc;
  app->NewDocument("MDTV-XCAF", doc);
  struct Closer {
    Handle(XCAFApp_Application) app;
    Handle(TDocStd_Document) doc;
    ~Closer() {
      if (doc.IsNull()) return;
      // XCAF's graph nodes hold each other; forgetting every attribute breaks those cycles.
      doc->Main().Root().ForgetAllAttributes(Standard_True);
      if (doc->IsOpened()) app->Close(doc);
    }
  } closer{app, doc};
  XCAFDoc_DocumentTool::SetLengthUnit(doc, lengthUnitMetres);
  // Names come from the file only, never made up from the shape's type.
  struct AutoNaming {
    const Standard_Boolean was = XCAFDoc_ShapeTool::AutoNaming();
    AutoNaming() { XCAFDoc_ShapeTool::SetAutoNaming(Standard_False); }
    ~AutoNaming() { XCAFDoc_ShapeTool::SetAutoNaming(was); }
  } naming;
  reader.SetColorMode(Standard_True);
  reader.SetNameMode(Standard_True);
  reader.SetLayerMode(Standard_True);
  if (!alreadyRead && reader.ReadFile(path.c_str()) != IFSelect_RetDone) return HW_READ_FAILED;
  // A file without entities reads as nothing.
  if (reader.NbRootsForTransfer() == 0) return HW_OK;
  if (!reader.Transfer(doc)) return HW_READ_FAILED;
  Walker walker;
  walker.shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
  walker.colours = XCAFDoc_DocumentTool::ColorTool(doc->Main());
  walker.layers = XCAFDoc_DocumentTool::LayerTool(doc->Main());
  walker.out = contents;
  walker.tracker = tracker;
  TDF_LabelSequence roots;
  walker.shapes->GetFreeShapes(roots);
  if (tracker != nullptr)
    if (const int code = tracker->StartCountdown(roots.Length()); code != HW_OK) return code;
  for (int i = 1; i <= roots.Length(); ++i)
    if (const int code = walker.walk(roots(i), TopLoc_Location(), Style(), 0); code != HW_OK) return code;
  if (tracker != nullptr)
    if (const int code = tracker->EndCountdown(); code != HW_OK) return code;
  return HW_OK;
}

// The file tolerance when the file gives none: the kit's resolution.
const double kDefaultFileTolerance = Precision::Confusion();

template <class F>
int guarded(F f) {
  try {
    return static_cast<int>(f());
  } catch (const std::bad_alloc &) {
    return HW_FAILURE;
  } catch (const Standard_Failure &) {
    return HW_READ_FAILED;
  } catch (...) {
    return HW_READ_FAILED;
  }
}

Handle(Geom_BSplineCurve) toCurve(const HwNurbsData &d) {
  const int n = static_cast<int>(d.poles.size() / 4);
  TColgp_Array1OfPnt poles(1, n);
  TColStd_Array1OfReal weights(1, n);
  for (int i = 0; i < n; ++i) {
    poles(i + 1) = gp_Pnt(d.poles[4 * i], d.poles[4 * i + 1], d.poles[4 * i + 2]);
    weights(i + 1) = d.poles[4 * i + 3];
  }
  TColStd_Array1OfReal flat(1, static_cast<int>(d.knots.size()));
  for (size_t i = 0; i < d.knots.size(); ++i) flat(static_cast<int>(i) + 1) = d.knots[i];
  TColStd_Array1OfReal knots(1, BSplCLib::KnotsLength(flat));
  TColStd_Array1OfInteger mults(1, knots.Length());
  BSplCLib::Knots(flat, knots, mults);
  return new Geom_BSplineCurve(poles, weights, knots, mults, d.degree);
}

Handle(Geom_BSplineSurface) toSurface(const HwNlibSurface &s) {
  TColgp_Array2OfPnt poles(1, s.poleCountU, 1, s.poleCountV);
  TColStd_Array2OfReal weights(1, s.poleCountU, 1, s.poleCountV);
  for (int j = 0; j < s.poleCountV; ++j)
    for (int i = 0; i < s.poleCountU; ++i) {
      const size_t k = 4 * (static_cast<size_t>(i) + static_cast<size_t>(s.poleCountU) * j);
      poles(i + 1, j + 1) = gp_Pnt(s.poles[k], s.poles[k + 1], s.poles[k + 2]);
      weights(i + 1, j + 1) = s.poles[k + 3];
    }
  auto split = [](const std::vector<double> &v, TColStd_Array1OfReal **knots, TColStd_Array1OfInteger **mults) {
    TColStd_Array1OfReal flat(1, static_cast<int>(v.size()));
    for (size_t i = 0; i < v.size(); ++i) flat(static_cast<int>(i) + 1) = v[i];
    *knots = new TColStd_Array1OfReal(1, BSplCLib::KnotsLength(flat));
    *mults = new TColStd_Array1OfInteger(1, (*knots)->Length());
    BSplCLib::Knots(flat, **knots, **mults);
  };
  TColStd_Array1OfReal *ku = nullptr, *kv = nullptr;
  TColStd_Array1OfInteger *mu = nullptr, *mv = nullptr;
  split(s.knotsU, &ku, &mu);
  std::unique_ptr<TColStd_Array1OfReal> oku(ku);
  std::unique_ptr<TColStd_Array1OfInteger> omu(mu);
  split(s.knotsV, &kv, &mv);
  std::unique_ptr<TColStd_Array1OfReal> okv(kv);
  std::unique_ptr<TColStd_Array1OfInteger> omv(mv);
  return new Geom_BSplineSurface(poles, weights, *ku, *kv, *mu, *mv, s.degreeU, s.degreeV);
}

// An IGES file in fixed form: its first line carries a section letter (start, global or the
// compressed form's flag) in column 73. Open CASCADE's parser keeps its buffers when it gives up
// on a file, so files of another kind never reach it.
bool looksLikeIges(const std::string &path) {
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char line[82] = {};
  const size_t got = std::fread(line, 1, 73, file);
  std::fclose(file);
  if (got < 73) return false;
  for (size_t i = 0; i < 72; ++i)
    if (line[i] == '\n' || line[i] == '\r') return false;
  return line[72] == 'S' || line[72] == 'G' || line[72] == 'C';
}

}  // namespace

// Once per process: the kit's messages go to the log file, and Open CASCADE makes its
// process-wide tables (parameters, controllers, the XCAF application). Those live until the
// process ends, so the leak checker of the sanitizer builds is told to leave them alone.
void HwPrepareKit() {
  static std::once_flag once;
  std::call_once(once, [] {
    const Handle(Message_Messenger) &messenger = Message::DefaultMessenger();
    messenger->ChangePrinters().Clear();
    try {
      messenger->AddPrinter(new Message_PrinterOStream(HwLogPath().c_str(), false, Message_Warning));
    } catch (const Standard_Failure &) {
      // No log: messages are dropped.
    }
#if SPINDARA_LSAN
    __lsan::ScopedDisabler processWide;
#endif
    try {
      IGESControl_Controller::Init();
      STEPCAFControl_Controller::Init();
      IGESCAFControl_Reader iges;
      STEPCAFControl_Reader step;
      XCAFApp_Application::GetApplication();
    } catch (const Standard_Failure &) {
      // The readers try again and report.
    }
  });
}

std::string HwLogPath() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) folder = "/tmp";
  return (folder / "HWLogFile.txt").string();
}

int HwIgesReadGlobal(const std::string &path, HwIgesGlobal *out) {
  if (path.empty() || out == nullptr) return HW_FAILURE;
  HwPrepareKit();
  if (!looksLikeIges(path)) return HW_READ_FAILED;
  return guarded([&]() -> int {
    IGESCAFControl_Reader reader;
    if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) return HW_READ_FAILED;
    const auto model = Handle(IGESData_IGESModel)::DownCast(reader.WS()->Model());
    if (model.IsNull()) return HW_READ_FAILED;
    const IGESData_GlobalSection &g = model->GlobalSection();
    HwIgesGlobal h;
    h.senderId = text(g.SendName());
    h.fileName = text(g.FileName());
    h.systemId = text(g.SystemId());
    h.preprocessorVersion = text(g.InterfaceVersion());
    h.modelScale = g.Scale();
    h.unitFlag = g.UnitFlag();
    h.date = text(g.Date());
    h.resolution = g.Resolution();
    h.maxCoordinate = g.MaxCoord();
    h.author = text(g.AuthorName());
    h.organisation = text(g.CompanyName());
    h.igesVersion = g.IGESVersion();
    h.unitName = text(g.UnitName());
    *out = std::move(h);
    return HW_OK;
  });
}

int HwNlibIgesRead(const std::string &path, HwNlibContents *out, HwProgressTrackerInterface *tracker) {
  if (path.empty() || out == nullptr) return HW_FAILURE;
  HwPrepareKit();
  if (!looksLikeIges(path)) return HW_READ_FAILED;
  return guarded([&]() -> int {
    IGESCAFControl_Reader reader;
    if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) return HW_READ_FAILED;
    const auto model = Handle(IGESData_IGESModel)::DownCast(reader.WS()->Model());
    if (model.IsNull()) return HW_READ_FAILED;
    // The document takes the file's own unit, so that nothing is converted.
    const double unit = model->GlobalSection().UnitValue();
    if (!(unit > 0) || !std::isfinite(unit)) return HW_READ_FAILED;
    HwNlibContents contents;
    const int code = readDocument(reader, path, unit / kMillimetresPerMetre, &contents, tracker, true);
    if (code != HW_OK) return code;
    const double resolution = model->GlobalSection().Resolution();
    contents.fileTolerance = resolution > 0 && std::isfinite(resolution) ? resolution : kDefaultFileTolerance;
    *out = std::move(contents);
    return HW_OK;
  });
}

int HwNlibStepRead(const std::string &path, HwNlibContents *out, HwProgressTrackerInterface *tracker) {
  if (path.empty() || out == nullptr) return HW_FAILURE;
  HwPrepareKit();
  return guarded([&]() -> int {
    STEPCAFControl_Reader reader;
    HwNlibContents contents;
    const int code = readDocument(reader, path, 1.0 / kMillimetresPerMetre, &contents, tracker, false);
    if (code != HW_OK) return code;
    contents.fileTolerance = kDefaultFileTolerance;
    *out = std::move(contents);
    return HW_OK;
  });
}

int HwNlibTrimmedSurface::ConvertModelSpaceToUVSpace(double tolerance,
                                                     std::vector<std::unique_ptr<HwNlibTrimmedSurface>> *out) const {
  if (out == nullptr || basis == nullptr) return HW_FAILURE;
  return guarded([&]() -> int {
    const Handle(Geom_BSplineSurface) surface = toSurface(*basis);
    auto made = std::make_unique<HwNlibTrimmedSurface>();
    made->attributes = attributes;
    made->basis = std::make_unique<HwNlibSurface>(*basis);
    for (const auto &loop : loops) {
      if (loop == nullptr || loop->modelCurve == nullptr) continue;
      auto uv = std::make_unique<HwNlibCurve>();
      uv->minorType = HW_CURVE_COMPOSITE;
      for (const HwNurbsData &piece : loop->modelCurve->pieces) {
        const Handle(Geom_BSplineCurve) c = toCurve(piece);
        const Handle(Geom2d_Curve) p =
            GeomProjLib::Curve2d(c, c->FirstParameter(), c->LastParameter(), surface, tolerance);
        if (p.IsNull()) return HW_FAILURE;
        auto data = nurbsOf2d(p, p->FirstParameter(), p->LastParameter(), false);
        if (!data) return HW_FAILURE;
        uv->pieces.push_back(std::move(*data));
      }
      auto copy = std::make_unique<HwNlibTrimLoop>();
      copy->parameterCurve = std::move(uv);
      copy->modelCurve = std::make_unique<HwNlibCurve>(*loop->modelCurve);
      made->loops.push_back(std::move(copy));
    }
    if (made->loops.empty()) return HW_FAILURE;
    out->push_back(std::move(made));
    return HW_OK;
  });
}
