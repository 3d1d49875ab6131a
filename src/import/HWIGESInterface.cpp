#include "import/HWIGESInterface.h"

#include <cstring>

#include "core/geom.h"
#include "core/ring.h"
#include "core/status.h"
#include "import/NlibInterface.h"
#include "platform/nurbs/nlib.h"

namespace {

struct UnitFactor {
  double toCentimetres;
  double fromCentimetres;
};

// Indexed by unit code; slot 0 unused.
constexpr UnitFactor kFactors[] = {
    {1.0, 1.0},
    {30.48, 0.032808398950131226},     // foot
    {160934.4, 6.213711922373339e-6},  // mile
    {100000.0, 0.00001},               // kilometre
    {0.0001, 10000.0},                 // micron
    {2.54e-6, 393700.7874015748},      // microinch
    {0.00254, 393.70078740157476},     // mil
    {2.54, 0.39370078740157477},       // inch
    {0.1, 10.0},                       // millimetre
    {1.0, 1.0},                        // centimetre
    {100.0, 0.01},                     // metre
};

bool knownUnit(int code) { return code >= UNIT_FOOT && code <= UNIT_METRE; }

struct IgesUnit {
  int flag;
  int code;
  int system;
  double scale;
};

constexpr IgesUnit kIgesUnits[] = {
    {1, UNIT_INCH, 0, 1.0},          {2, UNIT_MILLIMETRE, 1, 1.0}, {4, UNIT_FOOT, 0, 12.0},
    {5, UNIT_MILE, 0, 63360.0},      {6, UNIT_METRE, 1, 1000.0},   {7, UNIT_KILOMETRE, 1, 1000000.0},
    {8, UNIT_MIL, 0, 0.001},         {9, UNIT_MICRON, 1, 0.001},   {10, UNIT_CENTIMETRE, 1, 10.0},
    {11, UNIT_MICROINCH, 0, 0.000001},
};

const IgesUnit *igesUnit(int flag) {
  for (const IgesUnit &u : kIgesUnits)
    if (u.flag == flag) return &u;
  return nullptr;
}

template <class T>
T *pointerAt(const Ring *ring, int index) {
  T *p = nullptr;
  std::memcpy(&p, ringGetAt(ring, index), sizeof p);
  return p;
}

// A composite node holds its pieces as children; a node may have both.
int scaleCurveNode(NurbsCurveNode *node, double scale) {
  if (node == nullptr) return ST_OK;
  if (node->curve != nullptr) {
    const int rc = N_cursca(node->curve, scale, scale, scale);
    if (rc != NK_OK) return rc;
  }
  for (int i = 0, n = ringCount(node->children); i < n; ++i) {
    const int rc = scaleCurveNode(pointerAt<NurbsCurveNode>(node->children, i), scale);
    if (rc != ST_OK) return rc;
  }
  return ST_OK;
}

int scaleModelTrims(Ring *loops, double scale) {
  for (int i = 0, n = ringCount(loops); i < n; ++i) {
    const TrimLoop *loop = pointerAt<TrimLoop>(loops, i);
    if (loop == nullptr) continue;
    for (int j = 0, m = ringCount(loop->segments); j < m; ++j) {
      const TrimSegment *segment = pointerAt<TrimSegment>(loop->segments, j);
      if (segment == nullptr || segment->parameterSpace != 0 || segment->modelCurve == nullptr) continue;
      const int rc = scaleCurveNode(segment->modelCurve->curve, scale);
      if (rc != ST_OK) return rc;
    }
  }
  return ST_OK;
}

}  // namespace

double unitsToCentimetres(int code, double value) {
  return knownUnit(code) ? value * kFactors[code].toCentimetres : value;
}

double unitsFromCentimetres(int code, double value) {
  return knownUnit(code) ? value * kFactors[code].fromCentimetres : value;
}

int unitsConvert(int fromCode, double value, int toCode, double *out) {
  if (out == nullptr) return ST_BAD_ARGS;
  if (fromCode == UNIT_NONE || toCode == UNIT_NONE) {
    *out = value;
    return ST_OK;
  }
  *out = unitsFromCentimetres(toCode, unitsToCentimetres(fromCode, value));
  return ST_OK;
}

int unitsSystemOf(int code, int *out) {
  if (out == nullptr) return ST_BAD_ARGS;
  switch (code) {
    case UNIT_KILOMETRE:
    case UNIT_MICRON:
    case UNIT_MILLIMETRE:
    case UNIT_CENTIMETRE:
    case UNIT_METRE:
      *out = 8;
      break;
    default:
      *out = 7;
  }
  return ST_OK;
}

int HWIGESInterfaceGetUnitScale(int unitFlag, int *unitSystem, double *scale) {
  if (unitSystem == nullptr || scale == nullptr) return ST_BAD_ARGS;
  const IgesUnit *u = igesUnit(unitFlag);
  *unitSystem = u != nullptr ? u->system : -1;
  *scale = u != nullptr ? u->scale : 1.0;
  return ST_OK;
}

int HWInterfaceGetUnitCode(double value, int metric, int unitFlag, int *unitCode, double *converted) {
  if (unitCode == nullptr || converted == nullptr) return ST_BAD_ARGS;
  const IgesUnit *u = igesUnit(unitFlag);
  *unitCode = u != nullptr ? u->code : UNIT_NONE;
  return unitsConvert(metric != 0 ? UNIT_MILLIMETRE : UNIT_INCH, value, *unitCode, converted);
}

int HWIGESInterfaceScaleGeometry(double scale, GeomSet *set) {
  if (set == nullptr || set->kernelContext == nullptr) return ST_NULL_REF;
  for (int i = 0, n = ringCount(set->surfaces); i < n; ++i) {
    NurbsSurface *surface = pointerAt<NurbsSurface>(set->surfaces, i);
    if (surface == nullptr) continue;
    if (surface->surface != nullptr && surface->surface->surface != nullptr) {
      const int rc = N_sursca(surface->surface->surface, scale, scale, scale);
      if (rc != NK_OK) return rc;
    }
    if (surface->trimsResolved == 0) {
      const int rc = scaleModelTrims(surface->trimLoops, scale);
      if (rc != ST_OK) return rc;
    }
  }
  return ST_OK;
}
