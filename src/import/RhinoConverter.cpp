/*
 * Runs a converter script on a 3DM file and turns the JSON it yields into a RhinoFile.
 * RhinoConverterRead gets the text and passes it to RhinoConverterParseJson, which checks the
 * nesting, parses the text and lets build() fill the result. The small readers check the type and
 * range of a value and throw BadForm, so the code that builds bodies and meshes can use the
 * indexes as they are. A BadForm inside a material, a layer or an object is caught in build();
 * elsewhere it fails the whole read, and failWith empties the result.
 */
#include "import/RhinoConverter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <new>
#include <nlohmann/json.hpp>

#include "core/status.h"
#include "import/NodeConverter.h"

namespace {

using nlohmann::json;

constexpr size_t kMaxOutput = 512u << 20;   // converter output cap
constexpr int kMaxDepth = 32;               // the converter's form nests 8 deep (polycurves more)
constexpr int kMaxDegree = 64;
// Atomic, so the limit can be set on one thread while a read on another loads it.
std::atomic<int> g_timeLimit{600};

// Thrown by the readers below. It keeps just the pointer, so the text must outlive the throw, as a
// string literal does. It doesn't derive from std::exception and needs a catch clause of its own.
struct BadForm {
  const char *what;
};

// The number is read as a double, so 3.0 passes as 3 and 3.5 is refused. The negated range test
// also refuses NaN, and it has to come before the cast, which is undefined for values outside
// int32_t.
int32_t whole(const json &v, int32_t lo, int32_t hi) {
  if (!v.is_number()) throw BadForm{"a value that should be a number is not"};
  const double d = v.get<double>();
  if (!(d >= lo && d <= hi) || d != std::floor(d)) throw BadForm{"a whole number is out of range"};
  return static_cast<int32_t>(d);
}

// A missing key gives the fallback, which is not checked against the range. A key that is present
// with a null or another wrong type throws.
int32_t integer(const json &o, const char *key, int32_t fallback, int32_t lo, int32_t hi) {
  auto it = o.find(key);
  return it == o.end() ? fallback : whole(*it, lo, hi);
}

std::string text(const json &o, const char *key, const char *fallback) {
  auto it = o.find(key);
  if (it == o.end()) return fallback;
  if (!it->is_string()) throw BadForm{"a value that should be text is not"};
  return it->get<std::string>();
}

// The result refers into o or to the shared empty list, so o must outlive it. A missing list reads
// as an empty one.
const json &array(const json &o, const char *key) {
  static const json empty = json::array();
  auto it = o.find(key);
  if (it == o.end()) return empty;
  if (!it->is_array()) throw BadForm{"a list is not a list"};
  return *it;
}

double finite(const json &v) {
  if (!v.is_number()) throw BadForm{"a value that should be a number is not"};
  const double d = v.get<double>();
  if (!std::isfinite(d)) throw BadForm{"a number is out of range"};
  return d;
}

Point3 point3(const json &v) {
  if (!v.is_array() || v.size() != 3) throw BadForm{"a point is not three numbers"};
  return {finite(v[0]), finite(v[1]), finite(v[2])};
}

// The weight must be positive even where the curve or surface is not rational and the weight goes
// unused later.
RhinoPoint4 point4(const json &v) {
  if (!v.is_array() || v.size() != 4) throw BadForm{"a control point is not four numbers"};
  RhinoPoint4 p{finite(v[0]), finite(v[1]), finite(v[2]), finite(v[3])};
  if (!(p.w > 0.0)) throw BadForm{"a weight is not positive"};
  return p;
}

RhinoColour colour(const json &o, const char *key, RhinoColour fallback) {
  auto it = o.find(key);
  if (it == o.end()) return fallback;
  if (!it->is_array() || (it->size() != 3 && it->size() != 4)) throw BadForm{"a colour is not three or four numbers"};
  RhinoColour c;
  c.r = static_cast<uint8_t>(whole((*it)[0], 0, 255));
  c.g = static_cast<uint8_t>(whole((*it)[1], 0, 255));
  c.b = static_cast<uint8_t>(whole((*it)[2], 0, 255));
  // Three numbers give an alpha of 0.
  c.a = it->size() == 4 ? static_cast<uint8_t>(whole((*it)[3], 0, 255)) : 0;
  return c;
}

// A missing list arrives here empty and fails the size test. With 8 knots the check below runs i
// from 2 to 6, so knots 1 to 6 are compared in pairs, while knots 0 and 7 may hold any finite
// value.
std::vector<double> knots(const json &v, size_t expected) {
  if (!v.is_array() || v.size() != expected) throw BadForm{"a knot vector does not fit its degree and points"};
  std::vector<double> out;
  out.reserve(v.size());
  for (const json &k : v) out.push_back(finite(k));
  // The superfluous end knots aside, the knots never decrease.
  for (size_t i = 2; i + 1 < out.size(); ++i)
    if (out[i] < out[i - 1]) throw BadForm{"the knots decrease"};
  return out;
}

// A JSON null gives a null curve, which keeps its place in the list, so that later indexes still
// fit. Segments are read by recursion, whose depth is bounded because RhinoConverterParseJson
// checks the nesting first.
std::unique_ptr<RhinoCurve> curve(const json &o) {
  if (o.is_null()) return nullptr;
  if (!o.is_object()) throw BadForm{"a curve is not an object"};
  auto c = std::make_unique<RhinoCurve>();
  c->closed = integer(o, "closed", 0, 0, 1);
  const std::string kind = text(o, "kind", "");
  if (kind == "poly") {
    c->kind = RHINO_CURVE_POLY;
    for (const json &s : array(o, "segments")) c->segments.push_back(curve(s));
  } else if (kind == "nurbs") {
    c->kind = RHINO_CURVE_NURBS;
    RhinoNurbsCurve &n = c->nurbs;
    n.dimension = integer(o, "dim", 3, 2, 3);
    n.degree = integer(o, "degree", 1, 1, kMaxDegree);
    n.rational = integer(o, "rational", 0, 0, 1);
    for (const json &p : array(o, "points")) n.points.push_back(point4(p));
    // Degree 3 needs at least 4 points, and 4 points then need 4 + 3 + 1 = 8 knots. ReadCurve
    // tests the same knot count again.
    if (n.points.size() < static_cast<size_t>(n.degree) + 1) throw BadForm{"a curve has too few control points"};
    n.knots = knots(array(o, "knots"), n.points.size() + n.degree + 1);
  } else if (kind == "other") {
    c->kind = RHINO_CURVE_OTHER;
  } else {
    throw BadForm{"a curve is of an unknown kind"};
  }
  return c;
}

std::unique_ptr<RhinoNurbsSurface> surface(const json &o) {
  if (o.is_null()) return nullptr;
  if (!o.is_object()) throw BadForm{"a surface is not an object"};
  auto s = std::make_unique<RhinoNurbsSurface>();
  const json &degree = array(o, "degree"), &count = array(o, "count");
  if (degree.size() != 2 || count.size() != 2) throw BadForm{"a surface lacks its degrees or counts"};
  const json *knotLists[2] = {&array(o, "knotsU"), &array(o, "knotsV")};
  for (int d = 0; d < 2; ++d) {
    s->degree[d] = whole(degree[d], 1, kMaxDegree);
    // The count has to follow the degree, which sets its lower limit: degree 3 allows 4 to 1048576
    // points in a direction. The product of both counts is formed in size_t further down, as it
    // can exceed an int.
    s->count[d] = whole(count[d], s->degree[d] + 1, 1 << 20);
    s->knots[d] = knots(*knotLists[d], static_cast<size_t>(s->count[d]) + s->degree[d] + 1);
  }
  s->rational = integer(o, "rational", 0, 0, 1);
  const json &points = array(o, "points");
  if (points.size() != static_cast<size_t>(s->count[0]) * static_cast<size_t>(s->count[1]))
    throw BadForm{"a surface's control points do not fill its net"};
  s->points.reserve(points.size());
  for (const json &p : points) s->points.push_back(point4(p));
  return s;
}

// An index into a list of `size` items; -1 where allowed.
int32_t index(const json &o, const char *key, size_t size, bool allowNone) {
  // A missing key reads as -1, the mark for none. With size 3, the values 0 to 2 pass, 3 throws,
  // and -1 passes where allowNone is set.
  const int32_t i = integer(o, key, -1, -1, INT32_MAX);
  if ((i < 0 && !allowNone) || (i >= 0 && static_cast<size_t>(i) >= size))
    throw BadForm{"a brep index lies outside its list"};
  return i;
}

// The order of reading matters, since an index is checked against the list it points into. Trims
// name loops and loops name faces that are not built yet, so those two are checked against the
// sizes of the JSON lists instead.
std::unique_ptr<RhinoBrep> brep(const json &o) {
  auto b = std::make_unique<RhinoBrep>();
  for (const json &s : array(o, "surfaces")) b->surfaces.push_back(surface(s));
  for (const json &v : array(o, "vertices")) b->vertices.push_back(point3(v));
  for (const json &c : array(o, "curves3d")) b->curves3d.push_back(curve(c));
  for (const json &c : array(o, "curves2d")) b->curves2d.push_back(curve(c));
  const json &edges = array(o, "edges"), &trims = array(o, "trims"), &loops = array(o, "loops"),
             &faces = array(o, "faces");
  for (const json &e : edges) {
    if (!e.is_object()) throw BadForm{"an edge is not an object"};
    b->edges.push_back({index(e, "curve", b->curves3d.size(), true), index(e, "start", b->vertices.size(), true),
                        index(e, "end", b->vertices.size(), true)});
  }
  for (const json &t : trims) {
    if (!t.is_object()) throw BadForm{"a trim is not an object"};
    RhinoBrepTrim trim;
    trim.edge = index(t, "edge", b->edges.size(), true);
    trim.reversed = integer(t, "reversed", 0, 0, 1);
    trim.start = index(t, "start", b->vertices.size(), true);
    trim.end = index(t, "end", b->vertices.size(), true);
    trim.type = integer(t, "type", 0, 0, 7);
    trim.loop = index(t, "loop", loops.size(), false);
    trim.curve2d = index(t, "curve2d", b->curves2d.size(), true);
    b->trims.push_back(trim);
  }
  for (const json &l : loops) {
    if (!l.is_object()) throw BadForm{"a loop is not an object"};
    RhinoBrepLoop loop;
    loop.face = index(l, "face", faces.size(), false);
    loop.type = integer(l, "type", 0, 0, 5);
    // With no trims the upper limit is -1, below the lower limit of 0, so any entry in the list
    // throws.
    for (const json &t : array(l, "trims")) loop.trims.push_back(whole(t, 0, static_cast<int32_t>(b->trims.size()) - 1));
    b->loops.push_back(std::move(loop));
  }
  for (const json &f : faces) {
    if (!f.is_object()) throw BadForm{"a face is not an object"};
    RhinoBrepFace face;
    face.surface = index(f, "surface", b->surfaces.size(), true);
    face.reversed = integer(f, "reversed", 0, 0, 1);
    for (const json &l : array(f, "loops")) face.loops.push_back(whole(l, 0, static_cast<int32_t>(b->loops.size()) - 1));
    b->faces.push_back(std::move(face));
  }
  return b;
}

std::unique_ptr<RhinoMesh> mesh(const json &o) {
  auto m = std::make_unique<RhinoMesh>();
  for (const json &v : array(o, "vertices")) {
    const Point3 p = point3(v);
    // The limit lies just under the largest float, about 3.4e38, so the narrowing below can't
    // overflow.
    if (std::fabs(p.x) > 3e38 || std::fabs(p.y) > 3e38 || std::fabs(p.z) > 3e38)
      throw BadForm{"a mesh vertex is out of range"};
    m->vertices.push_back({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
  }
  const int32_t last = static_cast<int32_t>(m->vertices.size()) - 1;
  for (const json &f : array(o, "faces")) {
    if (!f.is_array() || f.size() != 4) throw BadForm{"a mesh face is not four indexes"};
    if (last < 0) throw BadForm{"a mesh face has no vertices"};
    m->faces.push_back({whole(f[0], 0, last), whole(f[1], 0, last), whole(f[2], 0, last), whole(f[3], 0, last)});
  }
  return m;
}

// The fields have fallbacks, so an empty object gives a full block of defaults. object() passes
// one when the attributes are missing.
std::unique_ptr<RhinoAttributes> attributes(const json &o) {
  auto a = std::make_unique<RhinoAttributes>();
  if (!o.is_object()) throw BadForm{"an attribute block is not an object"};
  a->name = text(o, "name", "");
  a->layerIndex = integer(o, "layerIndex", 0, INT32_MIN, INT32_MAX);
  a->colorSource = integer(o, "colorSource", RHINO_COLOR_FROM_LAYER, 0, 255);
  a->color = colour(o, "color", RhinoColour{});
  a->materialSource = integer(o, "materialSource", RHINO_MATERIAL_FROM_LAYER, 0, 255);
  a->materialIndex = integer(o, "materialIndex", -1, INT32_MIN, INT32_MAX);
  return a;
}

RhinoFileObject object(const json &o) {
  if (!o.is_object()) throw BadForm{"an object is not an object"};
  RhinoFileObject entry;
  entry.attributes = attributes(o.contains("attributes") ? o["attributes"] : json::object());
  const int32_t type = integer(o, "type", 0, INT32_MIN, INT32_MAX);
  const auto it = o.find("geometry");
  // An object without geometry is still returned, with its attributes and a null object, and is
  // not an error.
  if (it == o.end() || it->is_null()) return entry;
  const json &g = *it;
  if (!g.is_object()) throw BadForm{"a geometry is not an object"};
  auto obj = std::make_unique<RhinoObject>();
  obj->type = type;
  const std::string kind = text(g, "kind", "");
  switch (type) {
    case RHINO_OBJECT_POINT:
      if (kind != "point") throw BadForm{"a point object holds another kind"};
      // A missing position is passed on as a JSON null, which point3 refuses.
      obj->point = point3(g.contains("at") ? g["at"] : json());
      break;
    case RHINO_OBJECT_CURVE:
      obj->curve = curve(g);
      break;
    case RHINO_OBJECT_BREP:
      if (kind != "brep") throw BadForm{"a brep object holds another kind"};
      obj->brep = brep(g);
      break;
    case RHINO_OBJECT_MESH:
      if (kind != "mesh") throw BadForm{"a mesh object holds another kind"};
      obj->mesh = mesh(g);
      break;
    default:   // point sets and plain surfaces carry no geometry of use here
      break;
  }
  entry.object = std::move(obj);
  return entry;
}

// Works on the raw text, before the parser or the recursive readers see it. Brackets inside
// strings don't count, and a backslash skips the character after it, so an escaped quote doesn't
// end the string. For {"a":["]"]} the depth goes to 1 and then 2, and the bracket in the string is
// ignored, which gives 2. The scan stops at the first level beyond kMaxDepth.
int nesting(const std::string &s) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      if (deepest > kMaxDepth) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

void build(const json &root, RhinoFile *out) {
  if (!root.is_object() || text(root, "format", "") != "spindara-3dm")
    throw BadForm{"it is not the 3DM converter's description"};
  if (integer(root, "version", 0, 0, 1000) != 1) throw BadForm{"it is of an unknown version"};
  out->unitSystem = integer(root, "unitSystem", 0, 0, 255);
  const json &materials = array(root, "materials"), &layers = array(root, "layers"), &objects = array(root, "objects");
  // A damaged entry becomes a null and is not dropped, here and in the layers below, so position i
  // stays the file's entry i and indexes into the list keep their meaning.
  for (size_t i = 0; i < materials.size(); ++i) {
    std::unique_ptr<RhinoMaterial> m;
    try {
      if (materials[i].is_object()) {
        m = std::make_unique<RhinoMaterial>();
        m->diffuse = colour(materials[i], "diffuse", m->diffuse);
        m->index = static_cast<int32_t>(i);
      }
    } catch (const BadForm &) {
      m.reset();
    }
    out->materials.push_back(std::move(m));
  }
  for (size_t i = 0; i < layers.size(); ++i) {
    std::unique_ptr<RhinoLayer> l;
    try {
      if (layers[i].is_object()) {
        l = std::make_unique<RhinoLayer>();
        l->name = text(layers[i], "name", "");
        l->color = colour(layers[i], "color", RhinoColour{});
        l->visible = integer(layers[i], "visible", 1, 0, 1);
        l->renderMaterialIndex = integer(layers[i], "renderMaterialIndex", -1, INT32_MIN, INT32_MAX);
        l->index = static_cast<int32_t>(i);
      }
    } catch (const BadForm &) {
      l.reset();
    }
    out->layers.push_back(std::move(l));
  }
  // Reading stops at the first damaged object. Those before it are kept, and the flag tells the
  // caller that the list is cut short.
  for (const json &o : objects) {
    try {
      out->objects.push_back(object(o));
    } catch (const BadForm &) {
      out->objectTableDamaged = 1;
      break;
    }
  }
}

int failWith(RhinoFile *out, std::string *message, int status, const std::string &text) {
  *out = RhinoFile{};
  if (message != nullptr) *message = text;
  return STATUS_ERR(status);
}

}  // namespace

// Zero or a negative value restores the default of 600.
void RhinoConverterSetTimeLimit(int seconds) { g_timeLimit = seconds > 0 ? seconds : 600; }

int RhinoConverterParseJson(const std::string &jsonText, RhinoFile *out, std::string *message) {
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  *out = RhinoFile{};
  if (nesting(jsonText) > kMaxDepth)
    return failWith(out, message, RHINO_ST_DAMAGED, "The 3DM converter's output is nested too deeply.");
  try {
    // With exceptions turned off, the parser reports bad syntax through a discarded value, which
    // has to be tested before build() uses it.
    const json root = json::parse(jsonText, nullptr, false);
    if (root.is_discarded())
      return failWith(out, message, RHINO_ST_DAMAGED, "The 3DM converter's output is not valid JSON.");
    build(root, out);
  } catch (const BadForm &bad) {
    return failWith(out, message, RHINO_ST_DAMAGED, std::string("The 3DM converter's output is damaged: ") + bad.what + ".");
  } catch (const std::bad_alloc &) {
    // std::bad_alloc derives from std::exception, so this clause must stand before the general
    // one, or running out of memory would be reported as damage.
    return failWith(out, message, ST_NO_MEMORY, "Not enough memory to read the 3DM file.");
  } catch (const std::exception &) {
    return failWith(out, message, RHINO_ST_DAMAGED, "The 3DM converter's output is damaged.");
  }
  return ST_OK;
}

int RhinoConverterRead(const char *path, RhinoFile *out, std::string *message) {
  if (path == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  *out = RhinoFile{};
  {
    // Opened and closed at once, just to tell a file that can't be opened from a failure of the
    // converter, which gets a different status.
    FILE *f = std::fopen(path, "rb");
    if (f == nullptr) return failWith(out, message, ST_FILE_NOT_FOUND, "File of specified filename not found!");
    std::fclose(f);
  }
#ifdef SPINDARA_RHINO_CONVERTER
  const std::string script = nodeConverterScript("rhino/3dm2json.mjs", SPINDARA_RHINO_CONVERTER);
#else
  const std::string script = nodeConverterScript("rhino/3dm2json.mjs", nullptr);
#endif
  std::string json, failure;
  if (!nodeConverterReadFile(script, path, kMaxOutput, g_timeLimit.load(), "3DM", "3DM files", &json, &failure))
    return failWith(out, message, RHINO_ST_DAMAGED, failure);
  return RhinoConverterParseJson(json, out, message);
}
