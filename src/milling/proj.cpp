/*
 * Prepares a part for dropping a tool onto it and keeps that preparation valid as part, tool and
 * tolerances change. projBuild enlarges the tool, then makes a new object through projCreate or
 * compares the kept one and rebuilds it in place; projRefresh rebuilds only when the stamps show a
 * changed part. Outside radial mode the order is fixed: mesh offsets, then the grid that files
 * them, then the outline marks, whose probes read that grid through SPOSSurfaceHeight. Radial mode
 * builds just the interference model. Outline marks sit on the part's own edges, so they outlive
 * the object.
 */
#include "milling/proj.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "core/GRID.h"
#include "core/MOFF.h"
#include "core/TRI.h"
#include "core/cv.h"
#include "core/darray.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "milling/TPOS_cutter.h"

namespace {

// The plain triangles must be among the kinds: SPOSSurfaceHeight, and through it the outline
// marking, reads the cells' triangle lists.
constexpr int kGridKinds = GRID_TRIANGLES | GRID_TRIANGLE_OFFSETS | GRID_EDGE_OFFSETS | GRID_VERTEX_OFFSETS;

double effectiveRadius(const MillTool *tool) { return tpos::cutterOf(tool).effectiveRadius(); }

// Walks the circular mesh list once and stops at the first callback result other than ST_OK. That
// result is not returned, so callers capture a status of their own. The callback must leave the
// current node in place, since its next pointer is read afterwards.
template <typename F>
void forEachMesh(GeomSet *part, F f) {
  if (part == nullptr || part->meshes == nullptr) return;
  auto *first = static_cast<RingNode *>(part->meshes->used);
  if (first == nullptr) return;
  RingNode *node = first;
  do {
    Mesh *mesh = *static_cast<Mesh **>(node->data);
    if (mesh != nullptr && f(mesh) != ST_OK) return;
    node = node->next;
  } while (node != first);
}

// A part without meshes yields ST_OK, as the callback then never runs.
int buildOffsets(double tolerance, MillTool *tool, GeomSet *part) {
  int status = ST_OK;
  forEachMesh(part, [&](Mesh *mesh) {
    status = MOFFBuildMeshOffset(MeshOffsetRequest{tolerance, tool, mesh, nullptr});
    return status;
  });
  return status;
}

// The part is stamped first so that the object's stamp is the newer one, which is what upToDate
// tests. Another object on the same part goes stale by this: with stamps 7 (part) and 8 (first
// object), building a second one sets 9 and 10, and 9 < 8 fails for the first.
void renewStamps(Proj *proj) {
  proj->part->stamp = TRINextStamp();
  proj->stamp = TRINextStamp();
}

bool upToDate(const Proj *proj) { return proj->part->stamp < proj->stamp; }

// Takes over the enlarged tool only on success; on failure the caller must free it, and *out is
// left untouched. The records are zeroed so that projFree can clean up after a failure at any
// step.
int projCreate(int mode, double intol, double outol, double stock, MillTool *enlarged, GeomSet *part, Proj **out) {
  auto *proj = static_cast<Proj *>(std::calloc(1, sizeof(Proj)));
  auto *frame = static_cast<PlaneFrame *>(std::calloc(1, sizeof(PlaneFrame)));
  if (proj == nullptr || frame == nullptr) {
    std::free(proj);
    std::free(frame);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  frame->xAxis = {1.0, 0.0, 0.0};
  frame->yAxis = {0.0, 1.0, 0.0};
  frame->zAxis = {0.0, 0.0, 1.0};
  proj->frame = frame;
  proj->mode = mode;
  proj->intol = intol;
  proj->outol = outol;
  proj->stock = stock;
  proj->tool = enlarged;
  proj->part = part;
  int status = ST_OK;
  // The interference model is built from the part alone, so the tool is merely stored here.
  if (mode == PROJ_MODE_RADIAL) {
    WriteLogLine("Starting RAPID model building");
    status = GRIDRebuildCollisionModel(part, &proj->model);
    WriteLogLine("Ending RAPID model building");
  } else {
    status = buildOffsets(0.5 * (intol + outol), enlarged, part);
    const double reach = effectiveRadius(enlarged);
    // Only a non-negative allowance widens the cell: reach 5 with allowance 0.5 gives 5.5, with
    // allowance -0.5 it stays 5.
    const double cell = enlarged->offsetAllowance >= 0.0 ? reach + enlarged->offsetAllowance : reach;
    // Marks from an earlier object on this part are reused, which saves probing its edges again.
    if (status == ST_OK && (part->flags & GEOM_FLAG_OUTLINES_MARKED) != 0) {
      WriteLogLine("Starting grid building");
      status = GRIDBuild(kGridKinds, part, &part->box, cell, &proj->grid);
      WriteLogLine("Ending grid building");
    } else if (status == ST_OK) {
      WriteLogLine("Starting Silhoutte processing");
      status = GRIDBuild(kGridKinds, part, &part->box, cell, &proj->grid);
      if (status == ST_OK) status = projMarkSilhouetteEdges(std::max(intol, outol), proj);
      WriteLogLine("Ending Silhoutte processing");
    }
  }
  // Vertical drops need the grid, so a build that reports success without leaving one still fails.
  if (status == ST_OK && proj->mode == PROJ_MODE_VERTICAL && proj->grid == nullptr) status = STATUS_ERR(ST_BAD_ARGS);
  if (status != ST_OK) {
    proj->tool = nullptr;   // the caller still owns it
    projFree(&proj);
    return status;
  }
  renewStamps(proj);
  *out = proj;
  return ST_OK;
}

}  // namespace

// The enlarged tool is made before anything is compared, because the kept object stores the
// enlarged shape. From there each exit either frees it or hands it to the object.
int projBuild(int mode, double intol, double outol, double stock, MillTool *tool, GeomSet *part, Proj **proj) {
  if (part == nullptr || tool == nullptr || proj == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  MillTool *enlarged = nullptr;
  // The enlargement centres the tolerance band: intol 0.01 and outol 0.03 shift the surface by
  // 0.01, and the mean tolerance 0.02 about it reaches from -0.01 to 0.03.
  int status = MTOOLCreateOffset(tool, 0.5 * (outol - intol) + stock, &enlarged);
  if (status != ST_OK) {
    projLogStatistics(*proj);
    return status;
  }
  if (*proj == nullptr) {
    status = projCreate(mode, intol, outol, stock, enlarged, part, proj);
    if (status != ST_OK) MTOOLFree(&enlarged);
    projLogStatistics(*proj);
    return status;
  }
  Proj *p = *proj;
  // The same enlarged shape is not enough: tolerances 0.01/0.03 and 0.02/0.04 both enlarge by
  // 0.01, but their offsets are built at 0.02 and 0.03.
  const bool rebuild = p->mode != mode || p->part != part || !upToDate(p) ||
                       !MTOOLIsSameShape(enlarged, p->tool) || p->intol != intol || p->outol != outol ||
                       p->stock != stock;
  if (!rebuild) {
    MTOOLFree(&enlarged);
    projLogStatistics(p);
    return ST_OK;
  }
  // Must be taken before the part pointer and the stamps are renewed below, after which the change
  // can no longer be seen.
  const bool partChanged = p->part != part || !upToDate(p);
  if (mode == PROJ_MODE_RADIAL) {
    status = GRIDRebuildCollisionModel(part, &p->model);
  } else {
    status = buildOffsets(0.5 * (intol + outol), enlarged, part);
    // The enlargement can be negative, with negative stock for instance; the cell then keeps the
    // size of the original tool.
    const double cell = std::max(effectiveRadius(enlarged), effectiveRadius(tool));
    if (status == ST_OK) status = GRIDBuild(kGridKinds, part, &part->box, cell, &p->grid);
    if (status == ST_OK && p->grid == nullptr) status = STATUS_ERR(ST_BAD_ARGS);
    if (status == ST_OK && ((part->flags & GEOM_FLAG_OUTLINES_MARKED) == 0 || partChanged)) {
      // The marking takes its part from the object, so the new one is lent to it and the old one
      // put back; the object's fields change only once every step has succeeded.
      GeomSet *kept = p->part;
      p->part = part;
      status = projMarkSilhouetteEdges(std::max(intol, outol), p);
      p->part = kept;
    }
  }
  if (status != ST_OK) {
    // Half-rebuilt offsets and grid must not pass for the old ones: the next build starts over.
    MTOOLFree(&enlarged);
    projFree(proj);
    return status;
  }
  p->mode = mode;
  p->intol = intol;
  p->outol = outol;
  p->stock = stock;
  // The old tool is released only here, after the shape comparison and the last step that can
  // fail.
  MTOOLFree(&p->tool);
  p->tool = enlarged;
  p->part = part;
  renewStamps(p);
  projLogStatistics(p);
  return ST_OK;
}

void projFree(Proj **proj) {
  if (proj == nullptr || *proj == nullptr) return;
  Proj *p = *proj;
  GRIDFree(&p->grid);
  GRIDFreeCollisionModel(&p->model);
  if (p->tool != nullptr) MTOOLFree(&p->tool);
  std::free(p->frame);
  std::free(p);
  *proj = nullptr;
}

// Keeps the tool, tolerances and grid kinds and rebuilds from the part's present meshes. After a
// failure the stamps are not renewed, so the object stays out of date and the next call tries
// again.
int projRefresh(Proj *proj) {
  if (proj == nullptr || proj->part == nullptr || proj->tool == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (upToDate(proj)) return ST_OK;
  int status = ST_OK;
  if (proj->mode == PROJ_MODE_RADIAL) {
    status = GRIDRebuildCollisionModel(proj->part, &proj->model);
  } else {
    status = buildOffsets(0.5 * (proj->intol + proj->outol), proj->tool, proj->part);
    if (status == ST_OK) {
      const int kinds = proj->grid != nullptr ? proj->grid->kindFlags : kGridKinds;
      status = GRIDBuild(kinds, proj->part, &proj->part->box, effectiveRadius(proj->tool), &proj->grid);
    }
  }
  if (status != ST_OK) return status;
  renewStamps(proj);
  return ST_OK;
}

void projLogStatistics(const Proj *proj) {
  if (proj == nullptr) return;
  WriteLogLine("Projection Object Statistics:");
  GRIDLogStatistics(proj->grid);
  MOFFLogStatistics(proj->part);
}

// Picks convex edges that could bound the view from above, then probes the surface beside each
// midpoint. On the top edge of a lone box, the probe over the top hits and the one outside misses,
// so the edge is marked; if the box stands on a wider plate both hit and it is not.
int projMarkSilhouetteEdges(double distance, Proj *proj) {
  if (proj == nullptr || proj->part == nullptr || proj->grid == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  int status = ST_OK;
  forEachMesh(proj->part, [&](Mesh *mesh) {
    for (int i = 0; i < mesh->edgeCount && status == ST_OK; ++i) {
      MeshEdge *edge = &mesh->edges[i];
      if ((edge->flags & MESH_EDGE_DELETED) != 0 || edge->from == nullptr || edge->to == nullptr) continue;
      if (meshIsConvexEdge(edge) != 1) continue;
      const Point3 a = edge->from->position, b = edge->to->position;
      const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
      const double xy = std::hypot(dx, dy);
      // Vertical edges shrink to a point in XY and have no sides to probe.
      if (xy < 1e-6 || std::sqrt(xy * xy + dz * dz) < 1e-6) continue;
      MeshTriangle *t0 = edge->tri0 != nullptr ? edge->tri0 : edge->tri1;
      MeshTriangle *t1 = edge->tri0 != nullptr ? edge->tri1 : nullptr;
      // An edge with fewer than two triangles is an open border and is probed without the fold
      // test.
      bool probe = t1 == nullptr;
      if (!probe) {
        const Point3 &n1 = t0->normal, &n2 = t1->normal;
        // Normals less than about 37 degrees apart (cosine 0.8) count as a smooth continuation,
        // not an outline.
        if (std::fabs(n1.x * n2.x + n1.y * n2.y + n1.z * n2.z) < 0.8) {
          Point3 feet[2], dirs[2];
          bool ok = true;
          MeshTriangle *both[2] = {t0, t1};
          for (int k = 0; k < 2 && ok; ++k) {
            MeshVertex *cv[3];
            if (meshGetTriangleCorners(both[k], cv) != ST_OK) {
              ok = false;
              break;
            }
            const Point3 c{(cv[0]->position.x + cv[1]->position.x + cv[2]->position.x) / 3.0,
                           (cv[0]->position.y + cv[1]->position.y + cv[2]->position.y) / 3.0,
                           (cv[0]->position.z + cv[1]->position.z + cv[2]->position.z) / 3.0};
            double t = 0.0;
            cvProjectOnLine2D(&c, &a, &b, &feet[k], &t, nullptr);
            dirs[k] = {feet[k].x - c.x, feet[k].y - c.y, 0.0};
          }
          // The vectors run in XY from each triangle's centre to the edge line. A clearly negative
          // product means the triangles lie on opposite sides, so the surface continues across the
          // edge. A vertical face gives a zero vector and hence 0, which still passes.
          probe = ok && dirs[0].x * dirs[1].x + dirs[0].y * dirs[1].y >= -1e-6;
        }
      }
      if (!probe) continue;
      const Point3 m{0.5 * (a.x + b.x), 0.5 * (a.y + b.y), 0.5 * (a.z + b.z)};
      const double wx = dx / xy, wy = dy / xy;
      // For an edge along +x, left lies at y - distance and right at y + distance; only the number
      // of hits matters.
      const Point3 left{m.x + distance * wy, m.y - distance * wx, m.z};
      const Point3 right{m.x - distance * wy, m.y + distance * wx, m.z};
      Point3 hit;
      int foundLeft = 0, foundRight = 0;
      if ((status = SPOSSurfaceHeight(&left, proj->grid, &hit, &foundLeft)) != ST_OK) break;
      if ((status = SPOSSurfaceHeight(&right, proj->grid, &hit, &foundRight)) != ST_OK) break;
      if (foundLeft + foundRight <= 1) edge->flags |= MESH_EDGE_SILHOUETTE;
    }
    return status;
  });
  // Set only after a complete pass, so a failed marking does not pass for a finished one.
  if (status == ST_OK) proj->part->flags |= GEOM_FLAG_OUTLINES_MARKED;
  return status;
}

// Clears *found before checking the other arguments, so it reads 0 on failure too. A grid without
// cells is no error, just no hit.
int SPOSSurfaceHeight(const Point3 *p, Grid *grid, Point3 *out, int *found) {
  if (found != nullptr) *found = 0;
  if (p == nullptr || grid == nullptr || out == nullptr || found == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (grid->cells == nullptr) return ST_OK;
  // A triangle may be filed in several cells; the stamp lets each be tested once. Without a
  // geometry there is no stamp and repeats are merely tested again, which cannot change the
  // maximum.
  const int stamp = geomTakeVisitStamp(grid->geometry);
  // Doubles as the mark for no hit: *found is derived from it at the end.
  double best = -DBL_MAX;
  const double range[4] = {p->x - 1e-6, p->x + 1e-6, p->y - 1e-6, p->y + 1e-6};
  int ix0, ix1, iy0, iy1;
  GRIDGetCellRange(grid, range, &ix0, &ix1, &iy0, &iy1);
  for (int ix = ix0; ix <= ix1; ++ix)
    for (int iy = iy0; iy <= iy1; ++iy) {
      const ChunkPtrArray *list = grid->cells[ix * grid->ny + iy].triangles;
      if (list == nullptr) continue;
      for (int i = 0; i < list->count; ++i) {
        auto *tri = static_cast<MeshTriangle *>(darrayGetPtr(list, i));
        if (tri == nullptr || (grid->geometry != nullptr && tri->state == stamp)) continue;
        if (grid->geometry != nullptr) tri->state = static_cast<uint16_t>(stamp);
        MeshVertex *cv[3];
        if ((tri->flags & MESH_TRIANGLE_DELETED) != 0 || meshGetTriangleCorners(tri, cv) != ST_OK) continue;
        const Point3 corners[3] = {cv[0]->position, cv[1]->position, cv[2]->position};
        const double top = std::max({corners[0].z, corners[1].z, corners[2].z});
        // A triangle whose highest corner lies below the best height so far cannot raise it, so
        // the costlier tests are skipped.
        if (best - 1e-6 > top) continue;
        const double x0 = std::min({corners[0].x, corners[1].x, corners[2].x});
        const double x1 = std::max({corners[0].x, corners[1].x, corners[2].x});
        const double y0 = std::min({corners[0].y, corners[1].y, corners[2].y});
        const double y1 = std::max({corners[0].y, corners[1].y, corners[2].y});
        if (x0 > range[0] || x1 < range[1] || y0 > range[2] || y1 < range[3]) continue;
        const double cross = (corners[1].x - corners[0].x) * (corners[2].y - corners[0].y) -
                             (corners[1].y - corners[0].y) * (corners[2].x - corners[0].x);
        // This is twice the signed XY area: corners (0,0), (2,0), (0,3) give 6. Near zero the
        // triangle stands upright and a vertical line has no single height on it.
        if (std::fabs(cross) < 1e-6) continue;
        int inside = 0;
        TRIPointInTriangleXY(p, corners, &inside);
        if (!inside) continue;
        Point3 at;
        int meets = 0;
        TRIVerticalLinePlane(p, &corners[0], &tri->normal, &at, &meets);
        if (!meets || at.z < best) continue;
        best = at.z;
        *out = Point3{p->x, p->y, at.z};
      }
    }
  *found = best != -DBL_MAX ? 1 : 0;
  return ST_OK;
}
