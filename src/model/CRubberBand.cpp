/*
 * Draws feedback that is erased by being drawn a second time: a figure goes to the view's overlay
 * as a toggle, and a shown flag records whether it is there now. A mouse move toggles the old
 * figure off, lets the owning interactor refill the chains and toggles the new figure on, so the
 * chains must not change while their figure is shown. Chains and pick points are shared, so one
 * object's reset empties its siblings' data too. The line and the zoom box keep their own pixel
 * coordinates and follow the same order of off, change, on.
 */
#include "model/CRubberBand.h"

#include <cmath>
#include <cstdlib>

#include "model/CViewInteractor.h"
#include "model/ModelView.h"

namespace {
PointChainNode *g_bandChains = nullptr;
PointChainNode *g_pickChains = nullptr;
ElemArray *g_pickPoints = nullptr;

// Moves the caller's pointer on before each delete, so it ends as null and the list can be built
// afresh later.
void freeChains(PointChainNode **chains) {
  while (*chains != nullptr) {
    PointChainNode *node = *chains;
    *chains = node->next;
    arrayFree(node->points);
    delete node;
  }
}

// The list with at least the three chains; null without memory.
PointChainNode *sharedChains(PointChainNode **chains) {
  // The builder leaves the chains it managed to append on the list, so a failure frees them here
  // rather than keep a list that is too short.
  if (*chains == nullptr && feedbackSetChainCount(chains, FEEDBACK_CHAINS) != 0) freeChains(chains);
  return *chains;
}

void toggleLine(ModelView *view, const std::vector<int> &points) {
  view->ToggleOverlay({ViewFigure::POLYLINE, 1, 0xFFFFFF, points});
}
}  // namespace

// Counts its way to the last link and appends through it, so an empty list needs no special case.
// With 3 chains, n = 5 adds two and n = 2 changes nothing, as the list never shrinks.
int feedbackSetChainCount(PointChainNode **chains, int n) {
  PointChainNode **tail = chains;
  int count = 0;
  while (*tail != nullptr) {
    tail = &(*tail)->next;
    ++count;
  }
  for (; count < n; ++count) {
    ElemArray *points = nullptr;
    if (arrayCreateElem(int(sizeof(Point3)), 50, 50, &points) != 0) return -7;
    *tail = new PointChainNode{nullptr, points};
    tail = &(*tail)->next;
  }
  return 0;
}

void feedbackEmptyChains(PointChainNode *chains) {
  for (PointChainNode *node = chains; node != nullptr; node = node->next) {
    if (node->points != nullptr) arrayClearElem(node->points);
  }
}

// Keeps no state: the same chains, pen and view mapping give the same pixels again, and callers
// rely on that to erase.
void feedbackDrawChains(ModelView *view, const PointChainNode *chains, int penWidth, int colour) {
  if (view == nullptr) return;
  const int height = view->GetHeight();
  for (const PointChainNode *node = chains; node != nullptr; node = node->next) {
    if (node->points == nullptr || node->points->count == 0) continue;
    const auto *p = static_cast<const Point3 *>(node->points->data);
    // A long rubber band is drawn twice per mouse move: its pixels are sized once and handed to
    // the figure, never copied.
    ViewFigure figure{ViewFigure::POLYLINE, penWidth, colour, {}};
    std::vector<int> &pixels = figure.points;
    pixels.reserve(2 * size_t(node->points->count));
    for (int i = 0; i < node->points->count; ++i) {
      double x = 0.0;
      double y = 0.0;
      view->WorldToScreen(p[i], &x, &y);
      pixels.push_back(int(std::lround(x)));
      // The overlay counts rows from the top, so y is flipped: in a view 600 high, a y of 150
      // becomes row 450.
      pixels.push_back(int(std::lround(height - y)));
    }
    // A single point becomes the bounding box of a small circle: (100, 50) gives the corners (97,
    // 47) and (103, 53). Both coordinates are read out first because the assignment replaces the
    // vector's contents.
    if (node->points->count == 1) {
      const int x = pixels[0];
      const int y = pixels[1];
      figure.kind = ViewFigure::ELLIPSE;
      pixels = {x - 3, y - 3, x + 3, y + 3};
    }
    view->ToggleOverlay(figure);
  }
}

// ---------------------------------------------------------------------------------------------
// Rubber band

CRubberBand::CRubberBand(CViewInteractor *owner) : m_pOwner(owner) {
  if (g_bandChains == nullptr) {
    sharedChains(&g_bandChains);
  } else {
    Reset();
  }
}

PointChainNode *CRubberBand::SharedChains() { return g_bandChains; }
void CRubberBand::FreeShared() { freeChains(&g_bandChains); }

void CRubberBand::SetChainCount(int n) {
  if (feedbackSetChainCount(&g_bandChains, n) != 0) feedbackEmptyChains(g_bandChains);
}

void CRubberBand::Clear() {
  if (g_bandChains != nullptr) Reset();
}

// Clears the shown flag without drawing. A figure still on the screen has to be toggled off before
// this, as Erase does, because the points needed to remove it are lost here.
void CRubberBand::Reset() {
  feedbackEmptyChains(g_bandChains);
  m_active = 0;
  m_shown = 0;
  m_penWidth = 1;
}

void CRubberBand::Activate() {
  Reset();
  m_active = 1;
}

void CRubberBand::Deactivate() { Reset(); }

// The first pick starts the band. A later one only takes the figure off and leaves the band
// active, so the next mouse move draws it again.
void CRubberBand::OnPick(ModelView *view, const Point3 & /*point*/) {
  if (m_active != 0) {
    if (m_shown != 0) DrawXor(view);
    m_shown = 0;
  } else {
    Reset();
    m_active = 1;
  }
}

void CRubberBand::OnMouseMove(ModelView *view, int /*x*/, int /*y*/, const Point3 & /*point*/) {
  if (m_active == 0) return;
  // The old figure has to go before the pen is reset and the owner refills the chains, since it is
  // removed by drawing it with the values it was shown with.
  if (m_shown != 0) DrawXor(view);
  m_penWidth = 1;
  m_penColour = 0xFFFFFF;
  if (m_pOwner != nullptr && g_bandChains != nullptr) {
    m_pOwner->UpdateFeedback(view != nullptr ? view->GetZoomFactor() : 1.0, nullptr, g_bandChains);
  }
  m_shown = 1;
  DrawXor(view);
}

void CRubberBand::Erase(ModelView *view) {
  if (m_shown != 0) DrawXor(view);
  Reset();
}

// Expects an overlay that does not hold the figure, as the toggle would otherwise remove it.
void CRubberBand::Redraw(ModelView *view) {
  m_shown = 1;
  DrawXor(view);
}

void CRubberBand::DrawXor(ModelView *view) { feedbackDrawChains(view, g_bandChains, m_penWidth, m_penColour); }

// ---------------------------------------------------------------------------------------------
// Pick feedback

CPickFeedback::CPickFeedback(CViewInteractor *owner) : m_pOwner(owner) {
  if (g_pickPoints == nullptr || g_pickChains == nullptr) {
    // Either shared part can be absent on its own, so each is created only where it is missing.
    if (g_pickPoints == nullptr && arrayCreateElem(int(sizeof(Point3)), 50, 50, &g_pickPoints) != 0) {
      g_pickPoints = nullptr;
    }
    sharedChains(&g_pickChains);
  } else {
    Reset();
  }
}

PointChainNode *CPickFeedback::SharedChains() { return g_pickChains; }
ElemArray *CPickFeedback::SharedPoints() { return g_pickPoints; }

void CPickFeedback::FreeShared() {
  freeChains(&g_pickChains);
  arrayFree(g_pickPoints);
  g_pickPoints = nullptr;
}

void CPickFeedback::Reset() {
  feedbackEmptyChains(g_pickChains);
  if (g_pickPoints != nullptr) arrayClearElem(g_pickPoints);
  m_active = 0;
  m_shown = 0;
}

void CPickFeedback::Activate() {
  Reset();
  m_active = 1;
}

void CPickFeedback::OnPick(ModelView *view, const Point3 &point) {
  if (m_active != 0) {
    if (m_shown != 0) Draw(view);
    m_shown = 0;
  } else {
    Reset();
    m_active = 1;
  }
  if (m_pOwner == nullptr || g_pickPoints == nullptr) return;
  if (arrayAppendElem(&point, g_pickPoints) != 0) return;
  // With a chain count of 2, the first pick is kept, and the second empties the array and ends the
  // feedback.
  if (g_pickPoints->count >= m_pOwner->GetFeedbackChainCount()) Reset();
}

void CPickFeedback::OnMouseMove(ModelView *view, int /*x*/, int /*y*/, const Point3 &point) {
  if (m_active == 0) return;
  if (m_shown != 0) Draw(view);
  // The cursor is lent to the owner as one more pick: after two picks it sees three points, then
  // the count drops back to two. The decrement belongs to a successful append only.
  if (m_pOwner != nullptr && g_pickPoints != nullptr && arrayAppendElem(&point, g_pickPoints) == 0) {
    m_pOwner->UpdateFeedback(view != nullptr ? view->GetZoomFactor() : 1.0, g_pickPoints, g_pickChains);
    --g_pickPoints->count;
  }
  m_shown = 1;
  Draw(view);
}

// Rebuilds the figure from the fixed picks alone, without a cursor point.
void CPickFeedback::Refresh(ModelView *view) {
  if (m_active == 0) return;
  if (m_shown != 0) Draw(view);
  if (m_pOwner != nullptr && g_pickPoints != nullptr) {
    m_pOwner->UpdateFeedback(view != nullptr ? view->GetZoomFactor() : 1.0, g_pickPoints, g_pickChains);
  }
  m_shown = 1;
  Draw(view);
}

void CPickFeedback::Erase(ModelView *view) {
  if (m_shown != 0) Draw(view);
  Reset();
}

void CPickFeedback::Show(ModelView *view) {
  m_shown = 1;
  Draw(view);
}

void CPickFeedback::Draw(ModelView *view) { feedbackDrawChains(view, g_pickChains, 1, 0xFFFFFF); }

// ---------------------------------------------------------------------------------------------
// Drag figures

void CRubberLine::ResetFields() {
  m_anchorX = m_anchorY = m_cornerX = m_cornerY = 0;
  m_active = 0;
  m_shown = 0;
}

// A second Begin during a drag cancels it: the figure is removed and the new position is not taken
// as an anchor.
void CRubberLine::Begin(ModelView *view, int x, int y) {
  if (m_active != 0) {
    if (m_shown != 0) DrawShape(view);
    ResetFields();
  } else {
    ResetFields();
    m_anchorX = x;
    m_anchorY = y;
    m_active = 1;
  }
}

// All four coordinates return to 0, so a caller that needs the corners must read them before this.
void CRubberLine::End(ModelView *view, int /*x*/, int /*y*/) {
  if (m_active != 0 && m_shown != 0) DrawShape(view);
  ResetFields();
}

void CRubberLine::Drag(ModelView *view, int x, int y) {
  if (m_active == 0) return;
  if (m_shown != 0) DrawShape(view);
  // The corner may change only now, after the old figure was toggled off with its old corner.
  m_cornerX = x;
  m_cornerY = y;
  DrawShape(view);
  m_shown = 1;
}

void CRubberLine::Redraw(ModelView *view) {
  if (m_shown != 0) DrawShape(view);
}

// The drag methods of this class draw through this virtual call, so a derived shape only has to
// give the same figure for the same two corners.
void CRubberLine::DrawShape(ModelView *view) {
  if (view != nullptr) toggleLine(view, {m_anchorX, m_anchorY, m_cornerX, m_cornerY});
}

void CZoomBox::DrawShape(ModelView *view) {
  if (view == nullptr) return;
  // The anchor is repeated to close the polyline: anchor (10, 20) and corner (50, 60) give (10,
  // 20), (50, 20), (50, 60), (10, 60), (10, 20).
  toggleLine(view, {m_anchorX, m_anchorY, m_cornerX, m_anchorY, m_cornerX, m_cornerY, m_anchorX, m_cornerY,
                    m_anchorX, m_anchorY});
}
