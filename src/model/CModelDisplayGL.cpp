// Drawing of curves and meshes with OpenGL 1.1 into the view's current buffer.

#include <GL/gl.h>

#include <iterator>

#include "core/meshdisplay.h"
#include "model/CModelDisplay.h"
#include "model/MObject.h"
#include "model/ModelView.h"
#include "trace/trace_measure.h"

namespace {
void vertex(const Point3 &p) { glVertex3d(p.x, p.y, p.z); }

}  // namespace

// Outside the repaint this draws nothing and asks the view for a redraw, so a caller sees the
// curve once the repaint calls again with MODEL_DRAW_BUFFER set. The start frame and the attribute
// are accepted but not read here; the seam and its tangent serve the direction marker.
void CModelDisplay::DrawTrace(const ElemArray *points, const Point3 * /*start*/, const Point3 *seam,
                              const Point3 *seamTangent, const uint8_t rgb[3], int /*attribute*/, int flags) {
  if (m_pView == nullptr || points == nullptr) return;
  if ((flags & MODEL_DRAW_BUFFER) == 0) {
    m_pView->RequestRedraw();
    return;
  }
  uint8_t colour[3];
  ChooseColor(flags, rgb, colour);
  // With the depth test off the curve shows over meshes already in the buffer, and with lighting
  // off the colour set below reaches the screen as it is. Both are switched on at the end whatever
  // they were before, so code that runs next finds a lit, depth-tested state.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glColor3ub(colour[0], colour[1], colour[2]);
  const auto *p = static_cast<const Point3 *>(points->data);
  // A trace stroked to one point has no segment to draw, so it becomes a dot even with start marks
  // off. The count test guards the read of p[0].
  if ((m_settings.startPoints != 0 || points->count == 1) && points->count > 0) {
    glPointSize(5.0f);
    glBegin(GL_POINTS);
    vertex(p[0]);
    glEnd();
  }
  if (m_settings.directions != 0 && seam != nullptr && seamTangent != nullptr) {
    m_pView->DrawDirectionMarker(*seam, *seamTangent, 20);
  }
  if (points->count > 1) {
    glLineWidth(1.325f);
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < points->count; ++i) vertex(p[i]);
    glEnd();
  }
  glFlush();
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
}

void CModelDisplay::DrawTraceNow(const Trace *trace, const uint8_t rgb[3], int attribute, int flags) {
  if (trace == nullptr || trace->used == nullptr) return;
  Point3 start{};
  Point3 tangent{};
  traceGetEndFrame(0, trace, &start, &tangent);
  Point3 seam{};
  Point3 seamTangent{};
  traceGetEndFrame(2, trace, &seam, &seamTangent);
  DrawingAttributes attributes{};
  GetDrawingAttributes(&attributes);
  ElemArray *points = nullptr;
  // The array belongs to this method: a failed creation leaves early, and every path after it
  // reaches arrayFree. A stroke that fails draws nothing but still frees.
  if (arrayCreateElem(int(sizeof(Point3)), 50, 50, &points) != 0) return;
  if (modelStrokeTrace(attributes.tolerance, trace, points) == 0) {
    DrawTrace(points, &start, &seam, &seamTangent, rgb, attribute, flags);
  }
  arrayFree(points);
}

void CModelDisplay::DrawMesh(const Mesh *mesh, const uint8_t rgb[3], int flags) {
  if (m_pView == nullptr || mesh == nullptr) return;
  if ((flags & MODEL_DRAW_BUFFER) == 0) {
    m_pView->RequestRedraw();
    return;
  }
  uint8_t colour[3];
  ChooseColor(flags, rgb, colour);
  DrawMeshGL(true, mesh, colour);
}

namespace {

void push(std::vector<float> *v, const Point3 &p) {
  v->push_back(float(p.x));
  v->push_back(float(p.y));
  v->push_back(float(p.z));
}

// The one face normal is stored three times because glDrawArrays reads a normal for each vertex.
// One triangle adds 9 floats to each of the two arrays, which keeps them the same length.
void arrayTriangle(const MeshVertex *c0, const MeshVertex *c1, const MeshVertex *c2, const Point3 *n, void *user) {
  auto *a = static_cast<MeshArrays *>(user);
  for (const MeshVertex *c : {c0, c1, c2}) {
    push(&a->positions, c->position);
    push(&a->normals, *n);
  }
}

void arraySmoothTriangle(const MeshVertex *c0, const Point3 *n0, const MeshVertex *c1, const Point3 *n1,
                         const MeshVertex *c2, const Point3 *n2, void *user) {
  auto *a = static_cast<MeshArrays *>(user);
  push(&a->positions, c0->position);
  push(&a->normals, *n0);
  push(&a->positions, c1->position);
  push(&a->normals, *n1);
  push(&a->positions, c2->position);
  push(&a->normals, *n2);
}

void arrayEdge(const MeshVertex *from, const MeshVertex *to, void *user) {
  auto *a = static_cast<MeshArrays *>(user);
  push(&a->edges, from->position);
  push(&a->edges, to->position);
}

}  // namespace

void modelBuildMeshTriangles(const Mesh *mesh, int shadingMode, MeshArrays *out) {
  out->positions.clear();
  out->normals.clear();
  if (mesh == nullptr) return;
  // Three corners of three floats each: a mesh of 12 triangles reserves 108 floats.
  out->positions.reserve(size_t(mesh->triangleCount) * 9);
  out->normals.reserve(size_t(mesh->triangleCount) * 9);
  if (shadingMode == MODEL_SHADE_SMOOTH) {
    meshdisplayForEachSmoothTriangle(mesh, arraySmoothTriangle, out);
  } else {
    meshdisplayForEachTriangle(mesh, arrayTriangle, out);
  }
}

// Touches the edge array alone, so triangles built earlier stay usable. A null mesh leaves the
// edges empty.
void modelBuildMeshEdges(const Mesh *mesh, int all, MeshArrays *out) {
  out->edges.clear();
  if (mesh == nullptr) return;
  if (all != 0) {
    meshdisplayForEachEdge(mesh, arrayEdge, out);
  } else {
    meshdisplayForEachFeatureEdge(mesh, arrayEdge, out);
  }
}

// The mesh is dereferenced, so it must not be null. A new entry has a null mesh pointer and
// therefore fails the first comparison. Resetting also puts edgeMode back to -1, and shadingMode
// -1 matches neither drawing mode, so triangles and edges are rebuilt when DrawMeshGL next needs
// them.
MeshArrays &CModelDisplay::ArraysOf(const Mesh *mesh) {
  MeshArrays &a = m_meshArrays[mesh];
  if (a.mesh != mesh || a.stamp != mesh->stamp || a.triangleCount != mesh->triangleCount) {
    a = MeshArrays{};
    a.mesh = mesh;
    a.stamp = mesh->stamp;
    a.triangleCount = mesh->triangleCount;
    a.shadingMode = -1;
  }
  // This mark is what carries the entry through EndFrame.
  a.frame = m_frame;
  return a;
}

// Relies on BeginFrame having advanced the counter: in frame 7 an entry last drawn in frame 6
// goes. A mesh left out for one frame has its arrays built again when it returns.
void CModelDisplay::EndFrame() {
  for (auto it = m_meshArrays.begin(); it != m_meshArrays.end();) {
    it = it->second.frame != m_frame ? m_meshArrays.erase(it) : std::next(it);
  }
}

void CModelDisplay::DrawMeshGL(bool current, const Mesh *mesh, const uint8_t rgb[3]) {
  if (!current) {
    // Only the repaint draws; it calls again with the buffer current.
    if (m_pView != nullptr) m_pView->RequestRedraw();
    return;
  }
  MeshArrays &arrays = ArraysOf(mesh);
  glColor3ub(rgb[0], rgb[1], rgb[2]);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const bool shaded = m_settings.shaded != 0;
  glEnableClientState(GL_VERTEX_ARRAY);
  // A shading mode that is neither flat nor smooth draws no triangles, though the mesh still
  // counts as shaded for the edge choice below.
  if (shaded && (m_settings.shadingMode == MODEL_SHADE_FLAT || m_settings.shadingMode == MODEL_SHADE_SMOOTH)) {
    if (arrays.shadingMode != m_settings.shadingMode) {
      modelBuildMeshTriangles(mesh, m_settings.shadingMode, &arrays);
      arrays.shadingMode = m_settings.shadingMode;
    }
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, arrays.positions.data());
    glNormalPointer(GL_FLOAT, 0, arrays.normals.data());
    // The count is in vertices: 108 floats are 36 vertices, or 12 triangles. The pointer calls
    // just store addresses, so the vectors must not change before this call has read them.
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(arrays.positions.size() / 3));
    glDisableClientState(GL_NORMAL_ARRAY);
  }
  glDisable(GL_LIGHTING);
  glDisable(GL_LIGHT0);
  const bool edges = !shaded || m_settings.edgesOverShading != 0;
  if (edges) {
    // Over shading just the feature edges are drawn, whatever allEdges says. Switching between the
    // two sets rebuilds the array, since one entry holds one set.
    const int all = !shaded && m_settings.allEdges != 0 ? 1 : 0;
    if (arrays.edgeMode != all) {
      modelBuildMeshEdges(mesh, all, &arrays);
      arrays.edgeMode = all;
    }
    glVertexPointer(3, GL_FLOAT, 0, arrays.edges.data());
    glDrawArrays(GL_LINES, 0, GLsizei(arrays.edges.size() / 3));
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
}
