/*
 * Sorts a surface normal, or a dropped tool position, into slope class 0 or 1. A position without
 * contact is class 1 at once; otherwise its normal decides, tested against the context's cosine
 * and, for steep normals in modes 1 and 16, its reference direction.
 */
#include <cmath>

#include "milling/TAHSortLevels.h"
#include "milling/TAOScan.h"
#include "milling/TPOS.h"

int TAHSortLevelsClassifyNormal(const SlopeScanContext *test, const Point3 *normal) {
  const double d = normal->z;
  if (test->mode == 0) return d < test->cosine ? 1 : 0;
  if (d > test->cosine) return 1;
  if (test->mode == 0x100) return 0;
  if ((test->mode & 0x11) == 0x11) return 0;
  const double length = std::hypot(normal->x, normal->y);
  bool across = false;
  if (length > 1e-14) {
    const double c = std::fabs((normal->x * test->reference.x + normal->y * test->reference.y) / length);
    across = c <= 0.707;
  }
  if (test->mode == 1) return across ? 1 : 0;
  if (test->mode == 0x10) return across ? 0 : 1;
  return 0;
}

int TAHSortLevelsClassifyPosition(const SlopeScanContext *test, const ProjPoint *position) {
  if (!(position->flags & PROJ_POINT_CONTACT)) return 1;
  return TAHSortLevelsClassifyNormal(test, &position->normal);
}
