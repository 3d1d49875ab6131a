// The window program's drawing hooks: the core draws its toolpaths and height-grid stock into
// the view's GL context during the view's paint.
#include "app/GuiHost.h"
#include "app/display.h"
#include "app/vwport.h"

#include <GL/gl.h>

// GL calls need the view's current context, hence the test. The casts keep the low eight bits: 255
// stays 255, but 256 becomes 0.
void GuiHost::setColorRGB(int r, int g, int b) {
  if (displayIsDrawing()) glColor3ub(GLubyte(r), GLubyte(g), GLubyte(b));
}

void GuiHost::drawLine(const Point3 *from, const Point3 *to) {
  if (!displayIsDrawing()) return;
  glBegin(GL_LINES);
  glVertex3d(from->x, from->y, from->z);
  glVertex3d(to->x, to->y, to->z);
  glEnd();
}

void GuiHost::drawColoredLine(int colorIndex, const Point3 *from, const Point3 *to) {
  if (!displayIsDrawing()) return;
  // The colour comes first because GL gives a vertex the colour current when it is issued.
  displaySetColorIndex(colorIndex);
  drawLine(from, to);
}

void GuiHost::selectGridColor(int color) {
  if (displayIsDrawing()) displaySelectGridColorGL(color);
}

void GuiHost::drawShadedTriangle(const Point3 *a, const Point3 *b, const Point3 *c) {
  if (displayIsDrawing()) displayDrawShadedTriangleGL(*a, *b, *c);
}

// Outside a paint the base class answers, so the caller still gets a width back.
double GuiHost::setLineWidth(double width) {
  if (displayIsDrawing()) return displaySetLineWidthGL(width);
  return HostServices::setLineWidth(width);
}

// Without a view or a point the base class fills the results. Either output pointer may be null if
// only one coordinate is wanted.
void GuiHost::worldToScreen(const Point3 *point, int *x, int *y) {
  const CViewPort *view = displayViewPort();
  if (view == nullptr || point == nullptr) {
    HostServices::worldToScreen(point, x, y);
    return;
  }
  int px = 0, py = 0;
  view->WorldToScreen(*point, &px, &py);
  // Window coordinates grow downwards.
  if (x) *x = px;
  // The viewport counts y from the bottom: with a height of 600, a py of 150 becomes 450.
  if (y) *y = view->height - py;
}

// Feedback depends on a target view, not on a paint in progress, so marks can be asked for at
// other times. Without a target or a point the call does nothing.
void GuiHost::feedbackLine(int colorIndex, const Point3 *from, const Point3 *to) {
  if (ViewFeedbackTarget *view = displayFeedbackTarget(); view && from && to)
    view->DrawFeedbackLine(colorIndex, 1, *from, *to);
}

void GuiHost::feedbackMarker(int colorIndex, const Point3 *at) {
  if (ViewFeedbackTarget *view = displayFeedbackTarget(); view && at) view->DrawFeedbackMarker(colorIndex, *at);
}

// All three points are needed; if one is null, no part of the arc is drawn.
void GuiHost::feedbackArc3Points(int colorIndex, const Point3 *start, const Point3 *mid, const Point3 *end) {
  if (ViewFeedbackTarget *view = displayFeedbackTarget(); view && start && mid && end)
    view->DrawFeedbackArc3Points(colorIndex, 1, *start, *mid, *end);
}

void GuiHost::feedbackCircle3Points(int colorIndex, const Point3 *p1, const Point3 *p2, const Point3 *p3) {
  if (ViewFeedbackTarget *view = displayFeedbackTarget(); view && p1 && p2 && p3)
    view->DrawFeedbackCircle3Points(colorIndex, 1, *p1, *p2, *p3);
}
