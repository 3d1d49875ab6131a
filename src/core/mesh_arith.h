#pragma once
// The vector arithmetic of a mesh's normals and box, shared by the mesh functions and the face
// set build so that both give the same bits.

#include <cmath>

#include "core/bs.h"

namespace mesharith {

inline Point3 minus(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Point3 cross(const Point3 &a, const Point3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(const Point3 &a) { return std::sqrt(dot(a, a)); }
inline void widenBox(BBox *box, const Point3 &p) {
  if (p.x < box->minX) box->minX = p.x;
  if (p.y < box->minY) box->minY = p.y;
  if (p.z < box->minZ) box->minZ = p.z;
  if (p.x > box->maxX) box->maxX = p.x;
  if (p.y > box->maxY) box->maxY = p.y;
  if (p.z > box->maxZ) box->maxZ = p.z;
}

}  // namespace mesharith
