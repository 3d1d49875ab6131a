// Drawing of curves and meshes with OpenGL 1.1 into the view's current buffer.

#include <GL/gl.h>

#include "core/meshdisplay.h"
#include "model/CModelDisplay.h"
#include "model/MObject.h"
#include "model/ModelView.h"
#include "trace/trace_measure.h"

namespace {
void vertex(const Point3 &p) { glVertex3d(p.x, p.y, p.z); }

void edge(const MeshVertex *from, const MeshVertex *to, void *) {
  vertex(from->position);
  vertex(to->position);
}

void flatTriangle(const MeshVertex *c0, const MeshVertex *c1, const MeshVertex *c2, const Point3 *n, void *) {
  glNormal3d(n->x, n->y, n->z);
  vertex(c0->position);
  vertex(c1->position);
  vertex(c2->position);
}

void smoothTriangle(const MeshVertex *c0, const Point3 *n0, const MeshVertex *c1, const Point3 *n1,
                    const MeshVertex *c2, const Point3 *n2, void *) {
  glNormal3d(n0->x, n0->y, n0->z);
  vertex(c0->position);
  glNormal3d(n1->x, n1->y, n1->z);
  vertex(c1->position);
  glNormal3d(n2->x, n2->y, n2->z);
  vertex(c2->position);
}
}  // namespace

void CModelDisplay::DrawTrace(const ElemArray *points, const Point3 * /*start*/, const Point3 *seam,
                              const Point3 *seamTangent, const uint8_t rgb[3], int /*attribute*/, int flags) {
  if (m_pView == nullptr || points == nullptr) return;
  if ((flags & MODEL_DRAW_BUFFER) == 0) {
    m_pView->RequestRedraw();
    return;
  }
  uint8_t colour[3];
  ChooseColor(flags, rgb, colour);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glColor3ub(colour[0], colour[1], colour[2]);
  const auto *p = static_cast<const Point3 *>(points->data);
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

void CModelDisplay::DrawMeshGL(bool current, const Mesh *mesh, const uint8_t rgb[3]) {
  if (!current) {
    // Only the repaint draws; it calls again with the buffer current.
    if (m_pView != nullptr) m_pView->RequestRedraw();
    return;
  }
  glColor3ub(rgb[0], rgb[1], rgb[2]);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const bool shaded = m_settings.shaded != 0;
  if (shaded) {
    glBegin(GL_TRIANGLES);
    if (m_settings.shadingMode == MODEL_SHADE_FLAT) {
      meshdisplayForEachTriangle(mesh, flatTriangle, nullptr);
    } else if (m_settings.shadingMode == MODEL_SHADE_SMOOTH) {
      meshdisplayForEachSmoothTriangle(mesh, smoothTriangle, nullptr);
    }
    glEnd();
  }
  glDisable(GL_LIGHTING);
  glDisable(GL_LIGHT0);
  glBegin(GL_LINES);
  if (!shaded) {
    if (m_settings.allEdges != 0) {
      meshdisplayForEachEdge(mesh, edge, nullptr);
    } else {
      meshdisplayForEachFeatureEdge(mesh, edge, nullptr);
    }
  } else if (m_settings.edgesOverShading != 0) {
    meshdisplayForEachFeatureEdge(mesh, edge, nullptr);
  }
  glEnd();
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
}
