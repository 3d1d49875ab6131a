#pragma once
// XOR feedback over the view's picture: the rubber band of an input step, the pick feedback of
// the object pickers and the screen-space drag figures (a line, the zoom box). Figures go to the
// view's overlay, where drawing a figure that is on the screen removes it; every feedback
// remembers whether its figure is shown.
//
// The chains are shared process-wide: one chain list for every rubber band, one chain list and
// one pick-point array for every pick feedback, created by the first of each.

#include "core/array.h"
#include "core/bs.h"
#include "model/MObject.h"

class ModelView;
class CViewInteractor;

// Number of chains every shared chain list starts with.
constexpr int FEEDBACK_CHAINS = 3;

// Appends empty chains until the list holds n; -7 without memory.
int feedbackSetChainCount(PointChainNode **chains, int n);
// Draws every chain of the list once in XOR: one point a 6-pixel circle, two or more an open
// polyline through the points, an empty chain nothing.
void feedbackDrawChains(ModelView *view, const PointChainNode *chains, int penWidth, int colour);
// Empties every chain of the list.
void feedbackEmptyChains(PointChainNode *chains);

class CRubberBand {
public:
  explicit CRubberBand(CViewInteractor *owner);
  CRubberBand(const CRubberBand &) = delete;
  CRubberBand &operator=(const CRubberBand &) = delete;

  static PointChainNode *SharedChains();
  // Frees the shared chains (the program's end; tests).
  static void FreeShared();

  void SetChainCount(int n);
  void Clear();
  void Reset();
  void Activate();
  void Deactivate();
  void OnPick(ModelView *view, const Point3 &point);
  void OnMouseMove(ModelView *view, int x, int y, const Point3 &point);
  void Erase(ModelView *view);
  void Redraw(ModelView *view);
  void DrawXor(ModelView *view);

  int m_active = 0;
  int m_shown = 0;
  int m_penWidth = 1;
  int m_penColour = 0xFFFFFF;
  CViewInteractor *m_pOwner;
};

class CPickFeedback {
public:
  explicit CPickFeedback(CViewInteractor *owner);
  CPickFeedback(const CPickFeedback &) = delete;
  CPickFeedback &operator=(const CPickFeedback &) = delete;

  static PointChainNode *SharedChains();
  // The shared pick points (Point3 elements).
  static ElemArray *SharedPoints();
  static void FreeShared();

  void Reset();
  void Activate();
  void OnPick(ModelView *view, const Point3 &point);
  void OnMouseMove(ModelView *view, int x, int y, const Point3 &point);
  void Refresh(ModelView *view);
  void Erase(ModelView *view);
  void Show(ModelView *view);
  void Draw(ModelView *view);

  CViewInteractor *m_pOwner;
  int m_active = 0;
  int m_shown = 0;
};

// Screen-space drag figures in window pixels (y counted from the top).
class CDragFeedback {
public:
  virtual ~CDragFeedback() = default;
  virtual void Begin(ModelView * /*view*/, int /*x*/, int /*y*/) {}
  virtual void End(ModelView * /*view*/, int /*x*/, int /*y*/) {}
  virtual void Drag(ModelView * /*view*/, int /*x*/, int /*y*/) {}
  virtual void Redraw(ModelView * /*view*/) {}
};

class CRubberLine : public CDragFeedback {
public:
  void Begin(ModelView *view, int x, int y) override;
  void End(ModelView *view, int x, int y) override;
  void Drag(ModelView *view, int x, int y) override;
  void Redraw(ModelView *view) override;
  virtual void DrawShape(ModelView *view);

  int m_anchorX = 0;
  int m_anchorY = 0;
  int m_cornerX = 0;
  int m_cornerY = 0;
  int m_active = 0;
  int m_shown = 0;

protected:
  void ResetFields();
};

class CZoomBox : public CRubberLine {
public:
  void DrawShape(ModelView *view) override;
};
