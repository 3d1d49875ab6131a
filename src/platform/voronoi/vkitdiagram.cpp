/*
 * Runs Boost.Polygon's sweep over the grid segments and records the result in index-linked arrays
 * of cells, vertices and half-edges. vkitdiagramBuild sizes the arrays for three site events a
 * segment, inserts the segments and calls construct, which drives Output through its
 * underscore-named callbacks. Site events append cells and half-edge pairs; circle events append a
 * vertex and join the edges that meet there. The closing _build contracts zero-length edges,
 * compacts the arrays and then closes open cell boundaries, since the later steps rely on indices
 * the earlier ones settle. Trouble inside the callbacks sets one flag, read after construct
 * returns.
 */
#include "platform/voronoi/vkitdiagram.h"

#include <boost/polygon/voronoi_builder.hpp>

#include <cstdlib>
#include <exception>
#include <new>
#include <utility>

#include "core/status.h"

namespace {

namespace bp = boost::polygon;

// The builder asks for no block larger than its site-event array (three events a segment,
// grown by doubling); the half-edge array held here (18 slots a segment) is larger, so when it
// can be had, so can every block of the builder.
static_assert(2 * 3 * sizeof(bp::detail::site_event<int32_t>) <= 18 * sizeof(VkitHalfEdge),
              "the half-edge array covers the builder's largest block");

// The output interface of Boost's builder over preallocated arrays. The builder never needs
// more than the reserve it announces (one cell, two vertices and six half-edges a site event);
// should it, the overflow goes to spare slots behind the arrays and the build fails.
class Output {
 public:
  Output(const VkitGridSegment *segments, VkitDiagram *d, int32_t siteEvents)
      : segments_(segments), d_(d), events_(siteEvents) {}

  bool overflow() const { return overflow_; }

  // Allocates nothing: the builder keeps raw pointers to half-edges between callbacks, so the
  // arrays must not move while it runs.
  void _reserve(std::size_t siteEvents) {
    if (siteEvents > std::size_t(events_)) overflow_ = true;
  }

  template <typename CT>
  void _process_single_site(const bp::detail::site_event<CT> &site) {
    pushCell(site);
  }

  // Called for the bisector a new site opens; neither end has a vertex yet, so both half-edges
  // start with vertex0 -1.
  template <typename CT>
  std::pair<void *, void *> _insert_new_edge(const bp::detail::site_event<CT> &site1,
                                             const bp::detail::site_event<CT> &site2) {
    const int32_t e1 = pushPair(flagsOf(site1, site2));
    const int32_t e2 = e1 + 1;
    // The first call brings two new sites, later ones just site2. Pushing cells in this order
    // makes a cell's position equal its site's sorted index, which cellIndex relies on.
    if (d_->cellCount == 0) pushCell(site1);
    pushCell(site2);
    d_->edges[e1].cell = cellIndex(site1.sorted_index());
    d_->edges[e2].cell = cellIndex(site2.sorted_index());
    return std::make_pair(static_cast<void *>(&d_->edges[e1]), static_cast<void *>(&d_->edges[e2]));
  }

  // Handles a circle event: the bisectors of sites 1-2 and 2-3 meet at a vertex, and the bisector
  // of sites 1-3 starts there. data12 and data23 are pointers that earlier calls returned, turned
  // back into indices by subtracting the array's start.
  template <typename CT1, typename CT2>
  std::pair<void *, void *> _insert_new_edge(const bp::detail::site_event<CT1> &site1,
                                             const bp::detail::site_event<CT1> &site3,
                                             const bp::detail::circle_event<CT2> &circle, void *data12,
                                             void *data23) {
    const int32_t edge12 = int32_t(static_cast<VkitHalfEdge *>(data12) - d_->edges);
    const int32_t edge23 = int32_t(static_cast<VkitHalfEdge *>(data23) - d_->edges);
    const int32_t vertex = pushVertex(double(circle.x()), double(circle.y()));
    VkitHalfEdge *E = d_->edges;
    E[edge12].vertex0 = vertex;
    E[edge23].vertex0 = vertex;
    const int32_t n1 = pushPair(flagsOf(site1, site3));
    const int32_t n2 = n1 + 1;
    E[n1].cell = cellIndex(site1.sorted_index());
    E[n2].cell = cellIndex(site3.sorted_index());
    E[n2].vertex0 = vertex;
    // Three link pairs close the corner, one per cell: n1 runs into edge12 in site 1's cell,
    // edge12's twin into edge23 in site 2's, and edge23's twin into n2 in site 3's.
    E[edge12].prev = n1;
    E[n1].next = edge12;
    E[edge12 ^ 1].next = edge23;
    E[edge23].prev = edge12 ^ 1;
    E[edge23 ^ 1].next = n2;
    E[n2].prev = edge23 ^ 1;
    return std::make_pair(static_cast<void *>(&E[n1]), static_cast<void *>(&E[n2]));
  }

  void _build();

 private:
  template <typename CT>
  void pushCell(const bp::detail::site_event<CT> &site) {
    VkitCell cell{};
    // The builder numbers segments in insertion order, so this indexes segments_ as long as
    // vkitdiagramBuild inserts them in array order.
    const int32_t segment = int32_t(site.initial_index());
    cell.segment = segment;
    cell.incident = -1;
    if (site.is_segment()) {
      cell.siteType = VKIT_CELL_SEGMENT;
      cell.site = segment;
    } else {
      cell.siteType = VKIT_CELL_POINT;
      cell.site = site.source_category() == bp::SOURCE_CATEGORY_SEGMENT_END_POINT ? segments_[segment].end
                                                                                  : segments_[segment].start;
    }
    if (d_->cellCount >= events_) {
      overflow_ = true;
      d_->cells[events_] = cell;
      return;
    }
    d_->cells[d_->cellCount++] = cell;
  }

  int32_t cellIndex(std::size_t sorted) {
    if (sorted >= std::size_t(d_->cellCount)) {
      overflow_ = true;
      return events_;  // the spare cell
    }
    return int32_t(sorted);
  }

  int32_t pushPair(uint32_t flags) {
    int32_t e = d_->edgeCount;
    // With one segment events_ is 3, so the pair at 16 still fits (16 + 2 = 18) and the next goes
    // to the spare slots 18 and 19. The spare start is even, which keeps the index ^ 1 twin rule.
    if (int64_t(e) + 2 > 6 * int64_t(events_)) {
      overflow_ = true;
      e = 6 * events_;  // the spare pair
    } else {
      d_->edgeCount += 2;
    }
    d_->edges[e] = VkitHalfEdge{-1, -1, -1, -1, flags};
    d_->edges[e + 1] = VkitHalfEdge{-1, -1, -1, -1, flags};
    return e;
  }

  int32_t pushVertex(double x, double y) {
    int32_t v = d_->vertexCount;
    if (int64_t(v) + 1 > 2 * int64_t(events_)) {
      overflow_ = true;
      v = 2 * events_;  // the spare vertex
    } else {
      ++d_->vertexCount;
    }
    d_->vertices[v] = VkitVertex{x, y, -1};
    return v;
  }

  // An edge is secondary when it separates a segment from its own end point: segment (0,0)-(4,0)
  // with point (0,0) gives false, with point (2,3) true.
  template <typename SEvent>
  static bool isPrimary(const SEvent &site1, const SEvent &site2) {
    const bool flag1 = site1.is_segment(), flag2 = site2.is_segment();
    if (flag1 && !flag2) return site1.point0() != site2.point0() && site1.point1() != site2.point0();
    if (!flag1 && flag2) return site2.point0() != site1.point0() && site2.point1() != site1.point0();
    return true;
  }

  template <typename SEvent>
  static uint32_t flagsOf(const SEvent &site1, const SEvent &site2) {
    const bool primary = isPrimary(site1, site2);
    // Two points or two segments give a straight edge (flags 3), a segment with a foreign point a
    // parabola (flags 2), and a segment with its own end point a straight secondary edge (flags
    // 1).
    const bool linear = !primary || !(site1.is_segment() ^ site2.is_segment());
    return (linear ? VKIT_HALFEDGE_LINEAR : 0u) | (primary ? VKIT_HALFEDGE_PRIMARY : 0u);
  }

  // The previous edge ends where e starts, so its twin starts there too; repeated calls visit the
  // edges around that vertex. -1 means the boundary is still open.
  int32_t rotNext(int32_t e) const {
    const int32_t p = d_->edges[e].prev;
    return p < 0 ? -1 : p ^ 1;
  }
  int32_t rotPrev(int32_t e) const { return d_->edges[e ^ 1].next; }

  bool sameVertex(int32_t a, int32_t b) const {
    bp::detail::ulp_comparison<double> cmp;
    const VkitVertex &u = d_->vertices[a], &v = d_->vertices[b];
    // The tolerance is 128 units in the last place, so it scales with the coordinate: just above
    // 2^29 it is 2^-16 of a grid step.
    return cmp(u.x, v.x, 128) == bp::detail::ulp_comparison<double>::EQUAL &&
           cmp(u.y, v.y, 128) == bp::detail::ulp_comparison<double>::EQUAL;
  }

  void removeEdge(int32_t e);

  const VkitGridSegment *segments_;
  VkitDiagram *d_;
  int32_t events_;
  bool overflow_ = false;
};

// Contracts a zero-length edge: its far vertex's edges move to its start vertex.
void Output::removeEdge(int32_t e) {
  VkitHalfEdge *E = d_->edges;
  const int32_t vertex = E[e].vertex0, twin = e ^ 1;
  int32_t guard = d_->edgeCount;
  for (int32_t updated = rotNext(twin); updated >= 0 && updated != twin && guard-- > 0; updated = rotNext(updated))
    E[updated].vertex0 = vertex;
  // All four neighbours are read before any link changes. The writes below then join e's previous
  // edge to its next one, and do the same for the twin in the other cell.
  const int32_t e1rp = rotPrev(e), e1rn = rotNext(e), e2rp = rotPrev(twin), e2rn = rotNext(twin);
  if (e1rp < 0 || e1rn < 0 || e2rp < 0 || e2rn < 0) {
    overflow_ = true;  // a zero-length edge is always bounded; anything else is a broken diagram
    return;
  }
  E[e1rn ^ 1].next = e2rp;
  E[e2rp].prev = e1rn ^ 1;
  E[e1rp].prev = e2rn ^ 1;
  E[e2rn ^ 1].next = e1rp;
}

void Output::_build() {
  VkitHalfEdge *E = d_->edges;
  // Remove zero-length edges and close up the array, pairs staying on even indices.
  int32_t last = 0;
  for (int32_t it = 0; it < d_->edgeCount; it += 2) {
    const int32_t v1 = E[it].vertex0, v2 = E[it + 1].vertex0;
    if (v1 >= 0 && v2 >= 0 && sameVertex(v1, v2)) {
      removeEdge(it);
      continue;
    }
    if (it != last) {
      // A link inside the moved pair must follow it: moving pair 6, 7 to 4, 5 turns 6 into 4 and 7
      // into 5 and leaves other indices alone.
      const auto moved = [it, last](int32_t x) { return x == it ? last : x == it + 1 ? last + 1 : x; };
      E[last] = E[it];
      E[last + 1] = E[it + 1];
      for (int32_t k = last; k <= last + 1; ++k) {
        E[k].next = moved(E[k].next);
        E[k].prev = moved(E[k].prev);
      }
      const int32_t e1 = last, e2 = last + 1;
      // e1's prev and e2's next both belong to e1's start vertex and are set together, so testing
      // one covers both.
      if (E[e1].prev >= 0) {
        E[E[e1].prev].next = e1;
        E[E[e2].next].prev = e2;
      }
      if (E[e2].prev >= 0) {
        E[E[e1].next].prev = e1;
        E[E[e2].prev].next = e2;
      }
    }
    last += 2;
  }
  d_->edgeCount = last;

  // Incident edges of cells and vertices.
  for (int32_t it = 0; it < d_->edgeCount; ++it) {
    d_->cells[E[it].cell].incident = it;
    if (E[it].vertex0 >= 0) d_->vertices[E[it].vertex0].incident = it;
  }

  // Drop the vertices no edge starts at.
  int32_t lastVertex = 0;
  for (int32_t v = 0; v < d_->vertexCount; ++v) {
    // Vertices start with incident -1, so one whose edges were all moved away by removeEdge is
    // still -1 here and is dropped.
    if (d_->vertices[v].incident < 0) continue;
    if (v != lastVertex) {
      d_->vertices[lastVertex] = d_->vertices[v];
      const int32_t first = d_->vertices[lastVertex].incident;
      int32_t e = first, guard = d_->edgeCount;
      do {
        E[e].vertex0 = lastVertex;
        e = rotNext(e);
      } while (e >= 0 && e != first && guard-- > 0);
    }
    ++lastVertex;
  }
  d_->vertexCount = lastVertex;

  // Link the edges at infinity so that every cell's boundary is a cycle.
  if (d_->vertexCount == 0) {
    // Without vertices each edge is unbounded at both ends and no links exist yet. Neighbouring
    // pairs share a cell: with four half-edges, 0 and 3 link to themselves while 1 and 2 link to
    // each other.
    if (d_->edgeCount > 0) {
      int32_t it = 0;
      E[it].next = E[it].prev = it;
      int32_t e1 = ++it;
      ++it;
      while (it < d_->edgeCount) {
        const int32_t e2 = it++;
        E[e1].next = E[e1].prev = e2;
        E[e2].next = E[e2].prev = e1;
        e1 = it++;
      }
      E[e1].next = E[e1].prev = e1;
    }
    return;
  }
  for (int32_t c = 0; c < d_->cellCount; ++c) {
    const int32_t incident = d_->cells[c].incident;
    if (incident < 0) continue;
    int32_t left = incident, guard = d_->edgeCount;
    while (E[left].prev >= 0 && guard-- > 0) {
      left = E[left].prev;
      if (left == incident) break;
    }
    // A walk that came back to its start found a closed boundary. Otherwise left has no
    // predecessor, and its chain's last edge is joined to it across infinity.
    if (E[left].prev >= 0) continue;
    int32_t right = incident;
    guard = d_->edgeCount;
    while (E[right].next >= 0 && guard-- > 0) right = E[right].next;
    E[left].prev = right;
    E[right].next = left;
  }
}

}  // namespace

int vkitdiagramBuild(const VkitGridSegment *segments, int32_t count, VkitDiagram *diagram) {
  if (!diagram || (count > 0 && !segments) || count < 0) return STATUS_ERR(ST_BAD_ARGS);
  *diagram = VkitDiagram{};
  if (count == 0) return ST_OK;
  // Half-edge indices are int32_t and the array needs 18 slots a segment plus the spare pair, so
  // the limit is 119,304,646 segments.
  if (int64_t(count) * 18 + 2 > INT32_MAX) return STATUS_ERR(ST_NO_MEMORY);
  const int32_t events = 3 * count;
  // The extra elements are the spare slots: one segment gets 3 + 1 cells, 6 + 1 vertices and 18 +
  // 2 half-edges.
  diagram->cells = static_cast<VkitCell *>(std::malloc((size_t(events) + 1) * sizeof(VkitCell)));
  diagram->vertices = static_cast<VkitVertex *>(std::malloc((2 * size_t(events) + 1) * sizeof(VkitVertex)));
  diagram->edges = static_cast<VkitHalfEdge *>(std::malloc((6 * size_t(events) + 2) * sizeof(VkitHalfEdge)));
  if (!diagram->cells || !diagram->vertices || !diagram->edges) {
    vkitdiagramFree(diagram);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  int status = ST_OK;
  try {
    bp::voronoi_builder<int32_t> builder;
    for (int32_t i = 0; i < count; ++i) {
      const VkitGridSegment &s = segments[i];
      builder.insert_segment(s.x0, s.y0, s.x1, s.y1);
    }
    Output output(segments, diagram, events);
    builder.construct(&output);
    // The callbacks cannot return an error to the builder, so a diagram that touched the spare
    // slots is rejected here.
    if (output.overflow()) status = STATUS_ERR(ST_FAILURE);
  } catch (const std::bad_alloc &) {
    status = STATUS_ERR(ST_NO_MEMORY);
  } catch (const std::exception &) {
    status = STATUS_ERR(ST_FAILURE);
  }
  if (status != ST_OK) vkitdiagramFree(diagram);
  return status;
}

// Accepts null and partly allocated records, since freeing a null array does nothing; emptying the
// record makes a second call harmless.
void vkitdiagramFree(VkitDiagram *diagram) {
  if (!diagram) return;
  std::free(diagram->cells);
  std::free(diagram->vertices);
  std::free(diagram->edges);
  *diagram = VkitDiagram{};
}
