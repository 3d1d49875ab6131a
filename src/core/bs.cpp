/*
 * Computes box, vector, angle, frame, rotation, rounding and colour results for callers that pass
 * plain structs by pointer. Two globals form the shared state: the tolerance table and the units
 * flag. bsInitTolerances overwrites both, so an individual bsSetTolerance call has to come after
 * it to last. Among the geometry functions only bsNormalize reads the table, and the collinearity,
 * turn and bisector functions inherit that through it; the rest compare against fixed constants.
 * Functions that can fail return a status, while the box and matrix functions write their result
 * without one.
 */
#include "core/bs.h"

#include <cfloat>
#include <cmath>

#include "core/status.h"

// Repeats the inch values so that vector functions called before bsInitTolerances already have
// usable thresholds.
ToleranceTable g_toleranceTable = {{1e-14, 1e-6, 1e-12, 5e-7, 5e-7, 1e-8, 1e-9, 0.001}};
int g_metricUnits = 0;

namespace {

// Changing table entry 0 through bsSetTolerance does not alter this constant, which the functions
// below compare against directly.
constexpr double kZero = 1e-14;       // geometric zero
constexpr double kNullLength = 1e-6;  // vectors this long or shorter give no direction
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegreesPerRadian = 57.29577951308232;

constexpr ToleranceTable kInchTolerances = {{1e-14, 1e-6, 1e-12, 5e-7, 5e-7, 1e-8, 1e-9, 0.001}};
// Metric differs from inch in entries 1, 2 and 7 only: 1e-5 for 1e-6, 1e-10 for 1e-12 and 0.01 for
// 0.001.
constexpr ToleranceTable kMetricTolerances = {{1e-14, 1e-5, 1e-10, 5e-7, 5e-7, 1e-8, 1e-9, 0.01}};

// The 48 basic colours, red, green, blue; entry 46 repeats entry 38.
constexpr uint8_t kPalette[48][3] = {
    {255, 128, 128}, {255, 255, 128}, {128, 255, 128}, {0, 255, 128},   {128, 255, 255}, {0, 128, 255},
    {255, 128, 192}, {255, 128, 255}, {255, 0, 0},     {255, 255, 0},   {128, 255, 0},   {0, 255, 64},
    {0, 255, 255},   {0, 128, 192},   {128, 128, 192}, {255, 0, 255},   {128, 64, 64},   {255, 128, 64},
    {0, 255, 0},     {0, 128, 128},   {0, 64, 128},    {128, 128, 255}, {128, 0, 64},    {255, 0, 128},
    {128, 0, 0},     {255, 128, 0},   {0, 128, 0},     {0, 128, 64},    {0, 0, 255},     {0, 0, 160},
    {128, 0, 128},   {128, 0, 255},   {64, 0, 0},      {128, 64, 0},    {0, 64, 0},      {0, 64, 64},
    {0, 0, 128},     {0, 0, 64},      {64, 0, 64},     {64, 0, 128},    {0, 0, 0},       {128, 128, 0},
    {128, 128, 64},  {128, 128, 128}, {64, 128, 128},  {192, 192, 192}, {64, 0, 64},     {255, 255, 255},
};

double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Point3 cross(const Point3 &a, const Point3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Point3 minus(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

double length(const Point3 &v) { return std::sqrt(dot(v, v)); }

Point3 divided(const Point3 &v, double d) { return {v.x / d, v.y / d, v.z / d}; }

// The unit vector of v, or false when v is too short to give a direction.
bool unitVector(const Point3 &v, Point3 *unit) {
  const double len = length(v);
  // The length as a whole is tested against a fixed constant, unlike bsNormalize, which tests each
  // component against the adjustable table. On refusal the output stays unwritten, so callers must
  // check the result before using it.
  if (len <= kNullLength) return false;
  *unit = divided(v, len);
  return true;
}

// Snaps a cosine or sine within the geometric zero of 1, -1 or 0.
double snapUnit(double v) {
  if (std::fabs(v - 1.0) <= kZero) return 1.0;
  if (std::fabs(v + 1.0) <= kZero) return -1.0;
  // This also turns a tiny negative sine, or negative zero, into positive zero. With a cosine of
  // -1, atan2 then gives pi and not -pi for opposite vectors.
  if (std::fabs(v) <= kZero) return 0.0;
  return v;
}

void setRows(Matrix3 *m, const Point3 &x, const Point3 &y, const Point3 &z) {
  const Point3 rows[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    m->m[i][0] = rows[i].x;
    m->m[i][1] = rows[i].y;
    m->m[i][2] = rows[i].z;
  }
}

// m times p.
Point3 apply(const Matrix3 &m, const Point3 &p) {
  return {m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z, m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z,
          m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z};
}

// The transpose of m times p.
Point3 applyTransposed(const Matrix3 &m, const Point3 &p) {
  return {m.m[0][0] * p.x + m.m[1][0] * p.y + m.m[2][0] * p.z, m.m[0][1] * p.x + m.m[1][1] * p.y + m.m[2][1] * p.z,
          m.m[0][2] * p.x + m.m[1][2] * p.y + m.m[2][2] * p.z};
}

}  // namespace

// ---- Boxes

BBox *bsInitBox(BBox *box) {
  // The inverted extremes are neutral for bsUnionBoxes: the union of an empty box and a finite one
  // is the finite one, so a running union can start here.
  box->minX = box->minY = box->minZ = DBL_MAX;
  box->maxX = box->maxY = box->maxZ = -DBL_MAX;
  return box;
}

int bsIsBoxSet(const BBox *box) {
  if (box->minX == DBL_MAX || box->minY == DBL_MAX || box->minZ == DBL_MAX) return 0;
  if (box->maxX == -DBL_MAX || box->maxY == -DBL_MAX || box->maxZ == -DBL_MAX) return 0;
  return 1;
}

void bsCopyBox(const BBox *source, BBox *destination) { *destination = *source; }

void bsUnionBoxes(const BBox *a, const BBox *b, BBox *out) {
  // The union is complete in a local before anything is stored, which is what lets the output
  // share storage with either input.
  const BBox u = {std::fmin(a->minX, b->minX), std::fmin(a->minY, b->minY), std::fmin(a->minZ, b->minZ),
                  std::fmax(a->maxX, b->maxX), std::fmax(a->maxY, b->maxY), std::fmax(a->maxZ, b->maxZ)};
  *out = u;
}

void bsBoxesOverlapXY(const BBox *a, const BBox *b, int *overlap) {
  *overlap = !(a->minX > b->maxX || a->maxX < b->minX || a->minY > b->maxY || a->maxY < b->minY);
}

void bsBoxesOverlap(const BBox *a, const BBox *b, int *overlap) {
  bsBoxesOverlapXY(a, b, overlap);
  // Z can only clear the flag that the XY test has set, so the XY test must run first.
  if (a->minZ > b->maxZ || a->maxZ < b->minZ) *overlap = 0;
}

void bsBoxContainsPointXY(const Point3 *p, const BBox *box, int *inside) {
  *inside = box->minX <= p->x && p->x <= box->maxX && box->minY <= p->y && p->y <= box->maxY;
}

void bsBoxContainsPoint(const Point3 *p, const BBox *box, int *inside) {
  *inside = box->minX <= p->x && p->x <= box->maxX && box->minY <= p->y && p->y <= box->maxY &&
            box->minZ <= p->z && p->z <= box->maxZ;
}

void bsBoxContainsBoxXY(const BBox *inner, const BBox *outer, int *inside) {
  // The corners are rebuilt from centre and half extent: a span of 0..4 gives centre 2, half 2 and
  // corners 0 and 4. An empty inner box yields infinite corners and so is reported as not inside.
  const double cx = (inner->minX + inner->maxX) / 2.0;
  const double cy = (inner->minY + inner->maxY) / 2.0;
  const double hx = (inner->maxX - inner->minX) / 2.0;
  const double hy = (inner->maxY - inner->minY) / 2.0;
  const Point3 corners[4] = {{cx - hx, cy - hy, 0.0}, {cx + hx, cy - hy, 0.0}, {cx + hx, cy + hy, 0.0},
                             {cx - hx, cy + hy, 0.0}};
  *inside = 1;
  for (const Point3 &corner : corners) {
    int in = 0;
    bsBoxContainsPointXY(&corner, outer, &in);
    if (!in) {
      *inside = 0;
      return;
    }
  }
}

// Negative margins shrink the box, and nothing stops the minima from passing the maxima when they
// exceed half the extent.
void bsExpandBox(BBox *box, const Point3 *margins) {
  const Point3 m = *margins;
  box->minX -= m.x;
  box->minY -= m.y;
  box->minZ -= m.z;
  box->maxX += m.x;
  box->maxY += m.y;
  box->maxZ += m.z;
}

void bsExpandBoxBy(BBox *box, double d) {
  const Point3 margins = {d, d, d};
  bsExpandBox(box, &margins);
}

// ---- Tolerances and units

void bsInitTolerances(int metric) {
  // Any nonzero argument is stored as 1, so bsIsMetric returns exactly 0 or 1. All eight table
  // entries are then replaced, including ones changed through bsSetTolerance.
  g_metricUnits = metric != 0 ? 1 : 0;
  g_toleranceTable = g_metricUnits ? kMetricTolerances : kInchTolerances;
}

int bsIsMetric() { return g_metricUnits; }

int bsGetTolerance(int index, double *value) {
  if (index < 0 || index > 7) return STATUS_ERR(ST_BAD_ARGS);
  *value = g_toleranceTable.values[index];
  return ST_OK;
}

int bsSetTolerance(int index, double value) {
  if (index < 0 || index > 7) return STATUS_ERR(ST_BAD_ARGS);
  // Every entry is a positive length or angle; anything else would poison the pass builders.
  if (!(std::isfinite(value) && value > 0.0)) return STATUS_ERR(ST_BAD_ARGS);
  g_toleranceTable.values[index] = value;
  return ST_OK;
}

// ---- Numbers and names

int bsEqual(double a, double b) { return std::fabs(a - b) <= kZero; }

int bsEqualTol(double a, double b, double tol) { return std::fabs(a - b) <= tol; }

int bsPointsEqualTol(const Point3 *p, const Point3 *q, double tol) {
  return bsEqualTol(p->x, q->x, tol) && bsEqualTol(p->y, q->y, tol) && bsEqualTol(p->z, q->z, tol);
}

int bsIsZeroVector(const Point3 *v) {
  return std::fabs(v->x) <= kZero && std::fabs(v->y) <= kZero && std::fabs(v->z) <= kZero;
}

// For 2.7 the distances are 0.3 up and 0.7 down, giving 3. For 2.5 both are 0.5 and the result is
// 2; for -2.5 it is -3, because the floor is the lower number and not the one nearer zero.
double bsRoundNearest(double x) {
  const double f = std::floor(x);
  const double c = std::ceil(x);
  if (c - x <= kZero) return c;
  if (x - f <= kZero) return f;
  return c - x < x - f ? c : f;  // a tie goes to the floor
}

// Scales up, rounds to an integer and scales back. With x = 1.25 and n = 1 the scaled value is
// 12.5, the tie goes down to 12, and the result is 1.2 to within floating-point error.
double bsRoundDigits(double x, int n) {
  if (x == 0.0) return x;
  double scaled = x;
  for (int i = 0; i < n; ++i) {
    scaled *= 10.0;
    // Past the double range there are no digits left to round away.
    if (!std::isfinite(scaled)) return x;
  }
  double result = bsRoundNearest(scaled);
  for (int i = 0; i < n; ++i) result *= 0.1;
  return result;
}

// Both separators count, even mixed: "a\b/c.txt" gives 4. A path without a separator gives 0, and
// one that ends in a separator gives the index of the terminator, an empty name.
int bsFileNameOffset(const char *path) {
  if (!path) return 0;
  int offset = 0;
  for (int i = 0; path[i] != '\0'; ++i) {
    if (path[i] == '\\' || path[i] == '/') offset = i + 1;
  }
  return offset;
}

// ---- Vectors, angles and frames

int bsNormalize(Point3 *v) {
  const double tol = g_toleranceTable.values[1];
  // The test is per component, so (1e-6, 1e-6, 0) is refused with the inch table although its
  // length is about 1.4e-6. A refused vector is left unchanged.
  if (std::fabs(v->x) <= tol && std::fabs(v->y) <= tol && std::fabs(v->z) <= tol) return STATUS_ERR(ST_DEGENERATE);
  *v = divided(*v, length(*v));
  return ST_OK;
}

int bsArePointsCollinear(const Point3 *p0, const Point3 *p1, const Point3 *p2, int *collinear) {
  *collinear = 1;
  Point3 d1 = minus(*p1, *p0);
  Point3 d2 = minus(*p2, *p1);
  int status = bsNormalize(&d1);
  if (status == ST_OK) status = bsNormalize(&d2);
  if (status != ST_OK) return STATUS_ERR(status);
  // The absolute value makes a path that doubles back on itself collinear too. Near 1 a cosine
  // falls off by half the square of the angle, so 1e-14 admits a bend of roughly 1.4e-7 radians.
  if (std::fabs(std::fabs(dot(d1, d2)) - 1.0) > kZero) *collinear = 0;
  return ST_OK;
}

int bsTurnDirection2D(const Point3 *p0, const Point3 *p1, const Point3 *p2, int *turn) {
  *turn = 0;
  Point3 d1 = minus(*p1, *p0);
  Point3 d2 = minus(*p2, *p1);
  int status = bsNormalize(&d1);
  if (status == ST_OK) status = bsNormalize(&d2);
  if (status != ST_OK) return STATUS_ERR(status);
  // This is the Z component of the cross product of the two steps. For (0,0), (1,0), (1,1) it is 1
  // * 1 - 0 * 0 = 1, a left turn. Going straight on and reversing both give 0, so a caller cannot
  // tell them apart by this result.
  const double z = d1.x * d2.y - d1.y * d2.x;
  if (z > kZero)
    *turn = 1;
  else if (z < -kZero)
    *turn = -1;
  return ST_OK;
}

int bsAngleBetweenVectors(const Point3 *u, const Point3 *v, const Point3 *normal, double *angle) {
  Point3 a, b;
  if (!unitVector(*u, &a) || !unitVector(*v, &b)) {
    *angle = 0.0;
    return STATUS_ERR(ST_DEGENERATE);
  }
  double c = dot(a, b);
  const Point3 w = cross(a, b);
  double s = length(w);
  // The length of a cross product is never negative, so the normal supplies the sign. From (1,0,0)
  // to (0,-1,0) about +Z the sine becomes -1 and the angle -pi/2, which is returned as 3 pi/2.
  if (normal && dot(w, *normal) < 0.0) s = -s;
  c = snapUnit(c);
  s = snapUnit(s);
  double r = std::atan2(s, c);
  // Small angles of either sign are flattened before the wrap. Otherwise a rounding error of -1e-9
  // would come out as almost a full turn.
  if (std::fabs(r) <= kNullLength)
    r = 0.0;
  else if (r < 0.0)
    r += kTwoPi;
  *angle = r;
  return ST_OK;
}

int bsAngleBetweenVectors2D(const Point3 *u, const Point3 *v, double *sine, double *cosine, double *degrees) {
  double ux = u->x, uy = u->y, vx = v->x, vy = v->y;
  const double lu = std::sqrt(ux * ux + uy * uy);
  const double lv = std::sqrt(vx * vx + vy * vy);
  // A vector too short to normalise becomes zero and is not an error. Sine and cosine are then
  // both 0, and the degrees are 0 as well.
  if (lu > kZero) {
    ux /= lu;
    uy /= lu;
  } else {
    ux = uy = 0.0;
  }
  if (lv > kZero) {
    vx /= lv;
    vy /= lv;
  } else {
    vx = vy = 0.0;
  }
  const double c = snapUnit(ux * vx + uy * vy);
  const double s = snapUnit(ux * vy - uy * vx);
  if (sine) *sine = s;
  if (cosine) *cosine = c;
  if (degrees) {
    const double r = (s == 0.0 && c == 0.0) ? 0.0 : std::atan2(s, c);
    double d = std::fabs(r) <= kZero ? 0.0 : r * kDegreesPerRadian;
    // atan2 covers -180 to 180 degrees, so clockwise turns are lifted by a full circle: -90
    // becomes 270.
    if (d < 0.0) d += 360.0;
    *degrees = d;
  }
  return ST_OK;
}

// Returns 0 for nearly equal normals, for coincident points, and when the second normal points
// along the chord from pa to pb while the first points against it. Take pa = (1,0) and pb = (0,1),
// each with its own position as normal: the dot products are 0.707 and -0.707, so the result is 0.
// Reversing both normals gives 1. The first test reads the dot product as a cosine and so expects
// unit normals.
int bsIsNonConvexPair(const Point3 *pa, const Point3 *na, const Point3 *pb, const Point3 *nb) {
  if (dot(*na, *nb) > 0.99999999999999) return 0;
  // Coincident points must leave here, since the chord is divided by its length below.
  if (bsPointsEqualTol(pa, pb, kZero)) return 0;
  const Point3 chord = minus(*pb, *pa);
  const Point3 d = divided(chord, length(chord));
  if (dot(*nb, d) >= kZero && dot(*na, d) <= -kZero) return 0;
  return 1;
}

int bsArcAngleFromSagitta(double radius, double height, double *angle) {
  // Also refuses a negative height and numbers that are not finite, which have no chord.
  if (!(height >= 0.0 && height <= radius) || !std::isfinite(radius)) {
    *angle = 0.0;
    return STATUS_ERR(ST_BAD_ARGS);
  }
  // The apothem runs from the centre to the chord. Radius 5 and height 2 give apothem 3, half
  // chord 4 and an angle of 2 * atan2(4, 3), about 1.855 radians. A height equal to the radius
  // gives pi, so the result never exceeds a half circle.
  const double apothem = radius - height;
  *angle = 2.0 * std::atan2(std::sqrt(radius * radius - apothem * apothem), apothem);
  return ST_OK;
}

int bsFrameFromZAxis(const Point3 *z, Matrix3 *frame) {
  Point3 zAxis;
  if (!unitVector(*z, &zAxis)) return STATUS_ERR(ST_DEGENERATE);
  // Each candidate is perpendicular to Z by construction. The second one shrinks to nothing as Z
  // nears the Y axis, so the first takes over above 0.9; at the switch the second is still about
  // 0.44 long, which keeps the division sound. Z = (0,0,1) gives X = (1,0,0) and Y = (0,1,0).
  Point3 xAxis = std::fabs(zAxis.y) > 0.9 ? Point3{0.0, zAxis.z, -zAxis.y} : Point3{zAxis.z, 0.0, -zAxis.x};
  xAxis = divided(xAxis, length(xAxis));
  setRows(frame, xAxis, cross(zAxis, xAxis), zAxis);
  return ST_OK;
}

int bsFrameFromXZ(const Point3 *x, const Point3 *z, Matrix3 *frame) {
  Point3 xAxis, zAxis;
  if (!unitVector(*x, &xAxis) || !unitVector(*z, &zAxis)) return STATUS_ERR(ST_DEGENERATE);
  // The inputs are checked for a right angle but not corrected, so a deviation of up to 1e-6 in
  // the cosine stays in the frame.
  if (std::fabs(dot(xAxis, zAxis)) > kNullLength) return STATUS_ERR(ST_DEGENERATE);
  setRows(frame, xAxis, cross(zAxis, xAxis), zAxis);
  return ST_OK;
}

int bsFrameFromXY(const Point3 *x, const Point3 *y, Matrix3 *frame) {
  Point3 xAxis, yAxis;
  if (!unitVector(*x, &xAxis) || !unitVector(*y, &yAxis)) return STATUS_ERR(ST_DEGENERATE);
  if (std::fabs(dot(xAxis, yAxis)) > kNullLength) return STATUS_ERR(ST_DEGENERATE);
  // X cross Y, in this order, keeps the frame right-handed.
  setRows(frame, xAxis, yAxis, cross(xAxis, yAxis));
  return ST_OK;
}

void bsRotationMatrix(double cosine, double sine, const Point3 *unitAxis, Matrix3 *out) {
  // Axis-angle rotation, counter-clockwise when looking against the axis. The axis must have unit
  // length, as it is not normalised here. For the Z axis with cosine 0 and sine 1 the first two
  // rows are (0,-1,0) and (1,0,0), which take (1,0,0) to (0,1,0).
  const double c = cosine, s = sine, t = 1.0 - cosine;
  const double x = unitAxis->x, y = unitAxis->y, z = unitAxis->z;
  out->m[0][0] = c + t * x * x;
  out->m[0][1] = t * x * y - s * z;
  out->m[0][2] = t * x * z + s * y;
  out->m[1][0] = t * x * y + s * z;
  out->m[1][1] = c + t * y * y;
  out->m[1][2] = t * y * z - s * x;
  out->m[2][0] = t * x * z - s * y;
  out->m[2][1] = t * y * z + s * x;
  out->m[2][2] = c + t * z * z;
}

void bsRotatePoint(const Point3 *p, const Point3 *unitAxis, double angle, Point3 *out) {
  Matrix3 rotation;
  bsRotationMatrix(std::cos(angle), std::sin(angle), unitAxis, &rotation);
  *out = apply(rotation, *p);
}

void bsPlaneNormalFrom3Points(const Point3 *p0, const Point3 *p1, const Point3 *p2, Point3 *normal) {
  const Point3 a = minus(*p1, *p0);
  const Point3 b = minus(*p2, *p1);
  const double la = length(a);
  const double lb = length(b);
  Point3 n = {0.0, 0.0, 0.0};
  // Repeated or collinear points leave the normal at zero, and no status is returned, so callers
  // have to test the vector itself. Points running counter-clockwise give a normal towards the
  // viewer: (0,0,0), (1,0,0), (1,1,0) yields (0,0,1).
  if (la > kZero && lb > kZero) {
    const Point3 c = cross(divided(a, la), divided(b, lb));
    const double lc = length(c);
    if (lc > kZero) n = divided(c, lc);
  }
  *normal = n;
}

void bsMultiplyMatrices(const Matrix3 *a, const Matrix3 *b, Matrix3 *out) {
  Matrix3 product;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      product.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j];
    }
  }
  *out = product;
}

int bsBisectVectors(const Point3 *u, const Point3 *v, Point3 *out) {
  Point3 a = *u;
  Point3 b = *v;
  int status = bsNormalize(&a);
  if (status == ST_OK) status = bsNormalize(&b);
  if (status != ST_OK) return STATUS_ERR(status);

  // Frame with X along u and Z along u x v: v lies at an angle in (0, pi) about Z.
  // Parallel and opposite directions have no such frame.
  const Point3 n = cross(a, b);
  Matrix3 frame;
  // Fails when the cross product is 1e-6 or shorter, which covers directions within about a
  // millionth of a radian of parallel or opposite.
  status = bsFrameFromXZ(&a, &n, &frame);
  if (status != ST_OK) return STATUS_ERR(status);

  const Point3 la = apply(frame, a);
  const Point3 lb = apply(frame, b);
  const Point3 zAxis = {0.0, 0.0, 1.0};
  double angle = 0.0;
  status = bsAngleBetweenVectors(&la, &lb, &zAxis, &angle);
  if (status != ST_OK) return STATUS_ERR(status);
  // Directions too close to resolve an angle count as parallel.
  if (angle < kZero) return STATUS_ERR(ST_DEGENERATE);

  Point3 half;
  // In the frame the first vector is the X axis, so turning it by half the angle about Z gives the
  // bisector, and the transposed frame brings it back to world space. The result has unit length
  // whatever the input lengths: (2,0,0) and (0,5,0) give (0.707, 0.707, 0).
  bsRotatePoint(&la, &zAxis, angle / 2.0, &half);
  *out = applyTransposed(frame, half);
  return ST_OK;
}

// ---- Colours

void bsSetRGB(uint8_t r, uint8_t g, uint8_t b, ColorRGB *out) {
  out->r = r;
  out->g = g;
  out->b = b;
}

namespace {

// [0, 1]; not-a-number becomes 0.
double clampUnit(double v) {
  if (v >= 1.0) return 1.0;
  if (v > 0.0) return v;
  return 0.0;
}

}  // namespace

void bsSetRGBA(double r, double g, double b, double a, ColorRGBA *out) {
  out->r = clampUnit(r);
  out->g = clampUnit(g);
  out->b = clampUnit(b);
  out->a = clampUnit(a);
}

ColorRGB *bsRGBFromColorRef(ColorRGB *out, uint32_t colour) {
  // The top byte is ignored. 0x4080FF unpacks to red 255, green 128 and blue 64.
  out->r = static_cast<uint8_t>(colour & 0xFFu);
  out->g = static_cast<uint8_t>((colour >> 8) & 0xFFu);
  out->b = static_cast<uint8_t>((colour >> 16) & 0xFFu);
  return out;
}

uint32_t bsGetBasicColor(int index) {
  // Entry 47 of the table is white as well, so index 47 yields the same colour through this
  // fallback.
  if (index < 0 || index > 46) return 0xFFFFFFu;
  const uint8_t *c = kPalette[index];
  return static_cast<uint32_t>(c[0]) | static_cast<uint32_t>(c[1]) << 8 | static_cast<uint32_t>(c[2]) << 16;
}
