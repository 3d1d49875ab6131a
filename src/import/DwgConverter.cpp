#include "import/DwgConverter.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <nlohmann/json.hpp>

#include "core/status.h"
#include "import/NodeConverter.h"

namespace {

using nlohmann::json;

constexpr size_t kMaxOutput = 256u << 20;   // converter output cap
constexpr int kMaxDepth = 32;               // JSON nesting of the converter's form is 6
std::atomic<int> g_timeLimit{600};          // seconds

struct BadForm {
  const char *what;
};

double number(const json &o, const char *key, double fallback) {
  auto it = o.find(key);
  if (it == o.end()) return fallback;
  if (!it->is_number()) throw BadForm{"a value that should be a number is not"};
  const double v = it->get<double>();
  if (!std::isfinite(v)) throw BadForm{"a number is out of range"};
  return v;
}

int32_t integer(const json &o, const char *key, int32_t fallback, int32_t lo, int32_t hi) {
  const double v = number(o, key, fallback);
  if (v < lo || v > hi || v != std::floor(v)) throw BadForm{"a whole number is out of range"};
  return static_cast<int32_t>(v);
}

std::string text(const json &o, const char *key, const char *fallback) {
  auto it = o.find(key);
  if (it == o.end()) return fallback;
  if (!it->is_string()) throw BadForm{"a value that should be text is not"};
  return it->get<std::string>();
}

Point3 point(const json &v) {
  if (!v.is_array() || v.size() != 3) throw BadForm{"a point is not three numbers"};
  Point3 p;
  double *c[3] = {&p.x, &p.y, &p.z};
  for (int i = 0; i < 3; ++i) {
    if (!v[i].is_number()) throw BadForm{"a point is not three numbers"};
    *c[i] = v[i].get<double>();
    if (!std::isfinite(*c[i])) throw BadForm{"a number is out of range"};
  }
  return p;
}

const json &array(const json &o, const char *key) {
  static const json empty = json::array();
  auto it = o.find(key);
  if (it == o.end()) return empty;
  if (!it->is_array()) throw BadForm{"a list is not a list"};
  return *it;
}

void entity(const json &o, DrawingEntity *e) {
  if (!o.is_object()) throw BadForm{"an entity is not an object"};
  static const struct {
    const char *name;
    DrawingEntityKind kind;
  } kinds[] = {{"LINE", DRAWING_LINE},           {"ARC", DRAWING_ARC},
               {"CIRCLE", DRAWING_CIRCLE},       {"ELLIPSE", DRAWING_ELLIPSE},
               {"LWPOLYLINE", DRAWING_LWPOLYLINE}, {"POLYLINE2D", DRAWING_POLYLINE2D},
               {"POLYLINE3D", DRAWING_POLYLINE3D}, {"POLYFACE", DRAWING_POLYFACE},
               {"POLYMESH", DRAWING_POLYMESH},   {"3DFACE", DRAWING_FACE3D},
               {"POINT", DRAWING_POINT},         {"SPLINE", DRAWING_SPLINE},
               {"TEXT", DRAWING_TEXT},           {"MTEXT", DRAWING_MTEXT},
               {"RTEXT", DRAWING_RTEXT},         {"INSERT", DRAWING_INSERT}};
  const std::string kind = text(o, "kind", "OTHER");
  e->kind = DRAWING_OTHER;
  for (const auto &k : kinds)
    if (kind == k.name) e->kind = k.kind;
  e->layer = text(o, "layer", "0");
  if (o.contains("normal")) e->normal = point(o["normal"]);
  const json &points = array(o, "points");
  if (points.size() > 4) throw BadForm{"an entity has more than four points"};
  for (size_t i = 0; i < points.size(); ++i) e->p[i] = point(points[i]);
  e->radius = number(o, "radius", 0);
  e->start = number(o, "start", 0);
  e->end = number(o, "end", 0);
  if (o.contains("majorAxis")) e->majorAxis = point(o["majorAxis"]);
  e->ratio = number(o, "ratio", 1);
  e->closed = integer(o, "closed", 0, 0, 0xffff);
  e->m = integer(o, "m", 0, 0, 32767);
  e->n = integer(o, "n", 0, 0, 32767);
  for (const json &v : array(o, "vertices")) {
    if (!v.is_array() || v.size() != 4) throw BadForm{"a vertex is not four numbers"};
    DrawingVertex dv;
    dv.p = point(json::array({v[0], v[1], v[2]}));
    if (!v[3].is_number() || !std::isfinite(v[3].get<double>())) throw BadForm{"a bulge is not a number"};
    dv.bulge = v[3].get<double>();
    e->vertices.push_back(dv);
  }
  for (const json &f : array(o, "faces")) {
    if (!f.is_array() || f.size() != 4) throw BadForm{"a face is not four indexes"};
    DrawingVertex dv;
    dv.face = 1;
    for (int k = 0; k < 4; ++k) {
      if (!f[k].is_number_integer()) throw BadForm{"a face index is not a whole number"};
      const long long v = f[k].get<long long>();
      if (v < -32767 || v > 32767) throw BadForm{"a face index is out of range"};
      dv.index[k] = static_cast<int32_t>(v);
    }
    e->vertices.push_back(dv);
  }
  e->degree = integer(o, "degree", 0, 0, 64);
  e->rational = integer(o, "rational", 0, 0, 1);
  for (const json &p : array(o, "controlPoints")) e->controlPoints.push_back(point(p));
  for (const json &p : array(o, "fitPoints")) e->fitPoints.push_back(point(p));
  for (const json &k : array(o, "knots")) {
    if (!k.is_number() || !std::isfinite(k.get<double>())) throw BadForm{"a knot is not a number"};
    e->knots.push_back(k.get<double>());
  }
  for (const json &w : array(o, "weights")) {
    if (!w.is_number() || !std::isfinite(w.get<double>())) throw BadForm{"a weight is not a number"};
    e->weights.push_back(w.get<double>());
  }
  e->text = text(o, "text", "");
  e->style = text(o, "style", "");
  e->height = number(o, "height", 0);
  e->rotation = number(o, "rotation", 0);
  e->width = number(o, "width", 0);
  e->hAlign = integer(o, "hAlign", 0, 0, 5);
  e->vAlign = integer(o, "vAlign", 0, 0, 3);
  e->attachment = integer(o, "attachment", 1, 0, 9);
  e->lineSpacing = number(o, "lineSpacing", 1);
  e->lineSpacingStyle = integer(o, "lineSpacingStyle", 0, 0, 2);
  e->drawingDirection = integer(o, "drawingDirection", 1, 0, 6);
  e->block = text(o, "block", "");
  if (o.contains("scale")) {
    const Point3 s = point(o["scale"]);
    e->sx = s.x;
    e->sy = s.y;
    e->sz = s.z;
  }
}

// Deepest nesting of brackets outside strings; stops counting past the limit.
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

void build(const json &root, Drawing *out) {
  if (!root.is_object() || text(root, "format", "") != "spindara-drawing")
    throw BadForm{"it is not the drawing converter's description"};
  if (integer(root, "version", 0, 0, 1000) != 1) throw BadForm{"it is of an unknown version"};
  out->measurement = integer(root, "measurement", 0, -1000000, 1000000);
  std::vector<std::pair<std::string, int>> colours;
  for (const json &l : array(root, "layers")) {
    if (!l.is_object()) throw BadForm{"a layer is not an object"};
    DrawingLayer layer;
    layer.name = text(l, "name", "");
    layer.colorIndex = std::abs(integer(l, "colorIndex", 7, -257, 257));
    drawingIndexColour(layer.colorIndex, &layer.red, &layer.green, &layer.blue);
    out->layers.push_back(layer);
  }
  for (const json &t : array(root, "styles")) {
    if (!t.is_object()) throw BadForm{"a text style is not an object"};
    out->styles.push_back({text(t, "name", ""), text(t, "fontFile", ""), integer(t, "flags", 0, 0, 0xffff)});
  }
  for (const json &b : array(root, "blocks")) {
    if (!b.is_object()) throw BadForm{"a block is not an object"};
    DrawingBlock block;
    block.name = text(b, "name", "");
    block.layout = drawingIsLayoutName(block.name);
    if (b.contains("base")) block.base = point(b["base"]);
    for (const json &o : array(b, "entities")) {
      DrawingEntity e;
      entity(o, &e);
      int colour = integer(o, "colorIndex", 256, -257, 257);
      if (colour == 256 || colour == 0) {
        colour = 7;
        for (const DrawingLayer &l : out->layers)
          if (l.name == e.layer) colour = l.colorIndex;
      }
      drawingIndexColour(std::abs(colour), &e.red, &e.green, &e.blue);
      block.entities.push_back(std::move(e));
    }
    out->blocks.push_back(std::move(block));
  }
}

int failWith(Drawing *out, std::string *message, int status, const std::string &text) {
  *out = Drawing{};
  if (message != nullptr) *message = text;
  return STATUS_ERR(status);
}

}  // namespace

int DwgConverterParseJson(const std::string &jsonText, Drawing *out, std::string *message) {
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  *out = Drawing{};
  if (nesting(jsonText) > kMaxDepth)
    return failWith(out, message, ST_READ_FAILED, "The drawing converter's output is nested too deeply.");
  try {
    const json root = json::parse(jsonText, nullptr, false);
    if (root.is_discarded())
      return failWith(out, message, ST_READ_FAILED, "The drawing converter's output is not valid JSON.");
    build(root, out);
  } catch (const BadForm &bad) {
    return failWith(out, message, ST_READ_FAILED, std::string("The drawing converter's output is damaged: ") + bad.what + ".");
  } catch (const std::bad_alloc &) {
    return failWith(out, message, ST_NO_MEMORY, "Not enough memory to read the drawing.");
  } catch (const std::exception &) {
    return failWith(out, message, ST_READ_FAILED, "The drawing converter's output is damaged.");
  }
  return ST_OK;
}

void DwgConverterSetTimeLimit(int seconds) { g_timeLimit = seconds > 0 ? seconds : 600; }

int DwgConverterRead(const char *path, Drawing *out, std::string *message) {
  if (path == nullptr || out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  *out = Drawing{};
  {
    FILE *f = std::fopen(path, "rb");
    if (f == nullptr) return failWith(out, message, ST_FILE_NOT_FOUND, "The drawing file could not be opened.");
    std::fclose(f);
  }
#ifdef SPINDARA_DRAWING_CONVERTER
  const std::string script = nodeConverterScript("drawing/dwg2json.mjs", SPINDARA_DRAWING_CONVERTER);
#else
  const std::string script = nodeConverterScript("drawing/dwg2json.mjs", nullptr);
#endif
  std::string json, failure;
  if (!nodeConverterReadFile(script, path, kMaxOutput, g_timeLimit.load(), "DWG", "DWG drawings", &json, &failure))
    return failWith(out, message, ST_READ_FAILED, failure);
  return DwgConverterParseJson(json, out, message);
}
