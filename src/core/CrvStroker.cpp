/*
 * Turns a curve known only through two callbacks into a sorted array of parameters by recursive
 * halving. CrvStrokerStrokeCurve resets the outputs, settles the tolerance and calls strokeRange,
 * which gathers the initial parameters in one buffer, copies them to the result and lets
 * CrvStrokerSubdivide append midpoints between neighbours. A midpoint is appended before those of
 * its left half, so the result needs a final sort. CrvStrokerStrokeCurve owns the buffers and
 * frees them, except for a successful result, which passes to the caller.
 */
#include "core/CrvStroker.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/cv.h"
#include "core/status.h"

namespace {

// Halving stops this many levels below an initial piece.
constexpr int kMaxDepth = 24;

// Growable array of parameters; grows geometrically so that adding is amortised constant.
struct ParamBuffer {
  double *data = nullptr;
  size_t count = 0;
  size_t capacity = 0;
};

// Capacity runs 0, 16, 32, 64 and so on, clipped at INT_MAX, where the next add fails. The buffer
// changes only once realloc has succeeded, so after a failure the owner can still free the old
// block.
int CrvStrokerAddParam(double x, ParamBuffer *buffer) {
  if (buffer->count == buffer->capacity) {
    // The count is handed out as an int.
    if (buffer->capacity >= static_cast<size_t>(INT_MAX)) return STATUS_ERR(ST_NO_MEMORY);
    size_t capacity = buffer->capacity < 8 ? 16 : buffer->capacity * 2;
    capacity = std::min(capacity, static_cast<size_t>(INT_MAX));
    if (capacity > SIZE_MAX / sizeof(double)) return STATUS_ERR(ST_NO_MEMORY);
    auto *grown = static_cast<double *>(std::realloc(buffer->data, capacity * sizeof(double)));
    if (!grown) return STATUS_ERR(ST_NO_MEMORY);
    buffer->data = grown;
    buffer->capacity = capacity;
  }
  buffer->data[buffer->count++] = x;
  return ST_OK;
}

// Sorts ascending and drops repeated values; returns the new count.
size_t sortUnique(double *values, size_t count) {
  std::sort(values, values + count);
  return static_cast<size_t>(std::unique(values, values + count) - values);
}

struct Stroker {
  void *curve;
  StrokeEvalFn evaluate;
  double tolerance;
  ParamBuffer *result;
};

int evaluateAt(const Stroker &s, double t, Point3 *p) {
  const int status = s.evaluate(s.curve, t, p);
  if (status != ST_OK) return STATUS_ERR(status);
  return ST_OK;
}

// Flat when the chord is shorter than the tolerance, or when the curve at the quarter points
// stays within the tolerance of the chord's line.
int CrvStrokerIsFlat(const Stroker &s, double a, double b, int *flat) {
  *flat = 0;
  Point3 p, q;
  int status = evaluateAt(s, a, &p);
  if (status == ST_OK) status = evaluateAt(s, b, &q);
  if (status != ST_OK) return status;
  const double dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
  if (s.tolerance * s.tolerance > dx * dx + dy * dy + dz * dz) {
    *flat = 1;
    return ST_OK;
  }
  // Probes lie at 1/4, 1/2 and 3/4: for the piece [2, 4] at 2.5, 3 and 3.5. The midpoint alone
  // would miss an S-shaped piece that crosses its chord there.
  for (int k = 1; k <= 3; ++k) {
    Point3 probe, foot;
    status = evaluateAt(s, a + k * (b - a) * 0.25, &probe);
    if (status != ST_OK) return status;
    double t = 0.0, distance = 0.0;
    // A chord shorter than 1e-14 measures from its midpoint.
    cvProjectOnLine(&probe, &p, &q, &foot, &t, &distance);
    if (distance > s.tolerance) return ST_OK;
  }
  *flat = 1;
  return ST_OK;
}

// Appends midpoints only, since the ends of the piece are already in the result. An initial piece
// has depth 0; at depth 24 a piece is accepted even if it is not flat, so at most 25 calls are
// nested.
int CrvStrokerSubdivide(const Stroker &s, double a, double b, int depth) {
  int flat = 0;
  int status = CrvStrokerIsFlat(s, a, b, &flat);
  if (status != ST_OK || flat) return status;
  if (depth >= kMaxDepth) return ST_OK;
  const double m = (a + b) * 0.5;
  if (!(a < m && m < b)) return ST_OK;   // no double between a and b
  status = CrvStrokerAddParam(m, s.result);
  if (status == ST_OK) status = CrvStrokerSubdivide(s, a, m, depth + 1);
  if (status == ST_OK) status = CrvStrokerSubdivide(s, m, b, depth + 1);
  return status;
}

// The initial parameters must be finite, lie in [t0, t1] and contain both ends.
bool validInitialParams(const double *values, int count, double t0, double t1) {
  if (!values || count < 2) return false;
  bool hasStart = false, hasEnd = false;
  for (int i = 0; i < count; ++i) {
    const double v = values[i];
    // The negated test also refuses NaN, and infinities fail because t0 and t1 are finite.
    if (!(v >= t0 && v <= t1)) return false;
    hasStart = hasStart || v == t0;
    hasEnd = hasEnd || v == t1;
  }
  return hasStart && hasEnd;
}

int strokeRange(const StrokeRequest &request, double tolerance, double **initial, ParamBuffer *bounds,
                ParamBuffer *result) {
  int n = 0;
  int status = request.initialParams(request.curve, request.t0, request.t1, initial, &n);
  if (status != ST_OK) return STATUS_ERR(status);
  if (!validInitialParams(*initial, n, request.t0, request.t1)) return STATUS_ERR(ST_BAD_ARGS);

  const Stroker s = {request.curve, request.evaluate, tolerance, result};
  Point3 start, end;
  status = evaluateAt(s, request.t0, &start);
  if (status == ST_OK) status = evaluateAt(s, request.t1, &end);
  if (status != ST_OK) return status;

  for (int i = 0; i < n; ++i) {
    status = CrvStrokerAddParam((*initial)[i], bounds);
    if (status != ST_OK) return status;
  }
  // A closed curve given only by its two ends would look flat: split it once in the middle.
  const double dx = end.x - start.x, dy = end.y - start.y, dz = end.z - start.z;
  // On a full circle from 0 to 2 pi the chord has length 0, so IsFlat would accept it without a
  // probe. Adding pi leaves two half circles that are judged separately.
  if (n == 2 && std::sqrt(dx * dx + dy * dy + dz * dz) <= tolerance) {
    status = CrvStrokerAddParam((request.t0 + request.t1) * 0.5, bounds);
    if (status != ST_OK) return status;
  }
  // The callback may give its values unordered or repeated, while the walk below needs strictly
  // rising neighbours.
  bounds->count = sortUnique(bounds->data, bounds->count);

  for (size_t i = 0; i < bounds->count; ++i) {
    status = CrvStrokerAddParam(bounds->data[i], result);
    if (status != ST_OK) return status;
  }
  // The walk ends with the last initial parameter, which is t1.
  for (size_t i = 1; i < bounds->count; ++i) {
    status = CrvStrokerSubdivide(s, bounds->data[i - 1], bounds->data[i], 0);
    if (status != ST_OK) return status;
  }
  result->count = sortUnique(result->data, result->count);
  return ST_OK;
}

}  // namespace

int CrvStrokerStrokeCurve(StrokeRequest request) {
  if (!request.curve || !request.evaluate || !request.initialParams || !request.count || !request.params)
    return STATUS_ERR(ST_NULL_REF);
  // The outputs are reset before the other arguments are checked, so every later failure leaves
  // them empty. On entry *params must therefore be null or a malloc block, never an uninitialised
  // pointer.
  std::free(*request.params);
  *request.params = nullptr;
  *request.count = 0;

  if (!(request.tolerance >= 0.0)) return STATUS_ERR(ST_BAD_TOLERANCE);
  if (!std::isfinite(request.t0) || !std::isfinite(request.t1) || request.t0 > request.t1)
    return STATUS_ERR(ST_BAD_ARGS);
  if (request.t0 == request.t1) return ST_OK;

  double tolerance = request.tolerance;
  if (tolerance == 0.0) {
    const int status = bsGetTolerance(7, &tolerance);
    if (status != ST_OK) return STATUS_ERR(status);
    if (!(tolerance > 0.0)) return STATUS_ERR(ST_BAD_TOLERANCE);
  }

  double *initial = nullptr;
  ParamBuffer bounds, result;
  const int status = strokeRange(request, tolerance, &initial, &bounds, &result);
  // Freed whatever the status, because the callback's array may exist although its values were
  // refused.
  std::free(initial);
  std::free(bounds.data);
  if (status != ST_OK) {
    std::free(result.data);
    return status;
  }
  *request.params = result.data;
  *request.count = static_cast<int>(result.count);
  return ST_OK;
}

// The frame is built anew at each call, so nothing is cached in the arc. With radii 3 and 2, angle
// 0 gives the centre plus 3 along X, and pi/2 the centre plus 2 along Y.
int CrvStrokerEllipsePoint(void *ellipse, double angle, Point3 *out) {
  if (!ellipse || !out) return STATUS_ERR(ST_NULL_REF);
  const auto *e = static_cast<const EllipseArc *>(ellipse);
  Matrix3 frame;
  const int status = bsFrameFromXZ(&e->majorAxis, &e->normal, &frame);
  if (status != ST_OK) return STATUS_ERR(status);
  const double x = std::cos(angle) * e->majorRadius;
  const double y = std::sin(angle) * e->minorRadius;
  const double *xAxis = frame.m[0];
  const double *yAxis = frame.m[1];
  *out = {e->centre.x + x * xAxis[0] + y * yAxis[0], e->centre.y + x * xAxis[1] + y * yAxis[1],
          e->centre.z + x * xAxis[2] + y * yAxis[2]};
  return ST_OK;
}

// Returning just the two ends triggers strokeRange's extra split when the curve closes on itself.
int CrvStrokerInitialParams(void * /*curve*/, double t0, double t1, double **params, int *count) {
  if (!params || !count) return STATUS_ERR(ST_NULL_REF);
  *params = nullptr;
  *count = 0;
  auto *values = static_cast<double *>(std::malloc(2 * sizeof(double)));
  if (!values) return STATUS_ERR(ST_NO_MEMORY);
  values[0] = t0;
  values[1] = t1;
  *params = values;
  *count = 2;
  return ST_OK;
}
