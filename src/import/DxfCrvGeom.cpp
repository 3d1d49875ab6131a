/*
 * Evaluates quadratic Bezier pieces and supplies the starting parameters a curve stroker refines;
 * both callbacks keep no state and report failure by status code.
 */
#include "import/DxfCrvGeom.h"

#include <cstdlib>

#include "core/status.h"

int DxfCrvGeomQuadBezierPoint(void *segment, double t, Point3 *out) {
  if (segment == nullptr || out == nullptr) return STATUS_ERR(ST_NULL_REF);
  // Written as a negated range test so that a NaN parameter is refused too.
  if (!(t >= 0.0 && t <= 1.0)) return STATUS_ERR(ST_BAD_ARGS);
  const auto *s = static_cast<const QuadBezierSegment *>(segment);
  const double a = (1 - t) * (1 - t), b = 2 * t * (1 - t), c = t * t;
  out->x = a * s->p0.x + b * s->p1.x + c * s->p2.x;
  out->y = a * s->p0.y + b * s->p1.y + c * s->p2.y;
  out->z = a * s->p0.z + b * s->p1.z + c * s->p2.z;
  return ST_OK;
}

// The array passes to the caller, who releases it with std::free, as GlyphOutline::stroke does.
int DxfCrvGeomAllocInterval(void *, double t0, double t1, double **params, int *count) {
  if (params == nullptr || count == nullptr) return STATUS_ERR(ST_NULL_REF);
  *params = static_cast<double *>(std::malloc(2 * sizeof(double)));
  if (*params == nullptr) {
    *count = 0;
    return STATUS_ERR(ST_NO_MEMORY);
  }
  (*params)[0] = t0;
  (*params)[1] = t1;
  *count = 2;
  return ST_OK;
}
