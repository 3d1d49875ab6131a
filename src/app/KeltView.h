#pragma once
// The document's OpenGL view: the camera (CViewPort), the scene (construction grid, model
// objects through the model display, stock, toolpaths in their move colours, the tool,
// coordinate systems with labelled axes) drawn into a double-buffered GL 1.1 canvas with the
// document's colours and lighting, and the update hints. The rules it follows without GL are in
// ViewState.

#include <wx/docview.h>
#include <wx/glcanvas.h>

#include <memory>
#include <optional>
#include <vector>

#include "app/DocSettings.h"
#include "app/ViewMouse.h"
#include "app/ViewOverlays.h"
#include "app/ViewPick.h"
#include "app/ViewSnap.h"
#include "app/ViewToggles.h"
#include "app/ViewState.h"
#include "app/display.h"
#include "app/vwport.h"
#include "model/CPlaneGrid.h"
#include "model/ModelView.h"

class CKeltView;
class CKeltDoc;
struct ClsList;
struct KitModel;
struct MachineDef;
struct Mesh;
struct ClsMoveIndex;
struct ElemArray;
class CZoomBox;
class wxTimer;
class wxTimerEvent;
struct Mop;
struct ToolRef;

class ViewCanvas : public wxGLCanvas {
public:
  ViewCanvas(wxWindow *parent, CKeltView *view);
  ~ViewCanvas() override;
  void Detach() { view_ = nullptr; }
  CKeltView *View() const { return view_; }
  // Binds the view's context to this window; false when it cannot be bound.
  bool MakeCurrent();

private:
  void OnPaint(wxPaintEvent &event);
  void OnSize(wxSizeEvent &event);
  // Mouse, wheel, keys and cursor go to the view's input.
  void OnMouse(wxMouseEvent &event);
  void OnKey(wxKeyEvent &event);
  void OnSetCursor(wxSetCursorEvent &event);
  void OnCaptureLost(wxMouseCaptureLostEvent &event);
  void OnFocus(wxFocusEvent &event);

  CKeltView *view_;
  wxGLContext *context_ = nullptr;
};

// An update hint as the document sends it to its views.
class ViewHint : public wxObject {
public:
  ViewHint(int hint, void *data) : hint_(hint), data_(data) {}
  int Hint() const { return hint_; }
  void *Data() const { return data_; }

private:
  int hint_;
  void *data_;
};

// What the scene shows besides the document's model: the selected operations' toolpaths, the
// tool of a running simulation, the stock model. Owned elsewhere; null or empty when none.
struct ViewSceneInputs {
  std::vector<const ClsList *> toolpaths;
  const ToolRef *tool = nullptr;
  Point3 toolPosition{};
  Point3 toolAxis{};               // zero: the placement's own axis
  const DisplayPlacement *toolPlacement = nullptr;
  int toolOrientationCode = 0;     // turning tools
  int toolTipOffsetApplied = 1;
  const Mesh *stock = nullptr;     // drawn lit in StockColor through the stock stipple
  int stockStamp = 0;              // a new stamp rebuilds its cached geometry
  // The one selected operation (its toolpath is toolpaths[0]); null with none or several.
  const Mop *activeOperation = nullptr;
  const MachineDef *machine = nullptr;
  int machineAxes = 0;             // a machine set-up page shows a 4- or 5-axis machine
  int stockTabShown = 0;           // the browser shows its stock page
  std::vector<const Mesh *> chuck; // the chuck's meshes
  KitModel *kit = nullptr;         // a stock model that is a kit solid (drawn while the kit runs)
};

// Reports the first failure of a run of failures to bind the context, and nothing more until a
// bind succeeds again.
class BindFailureReport {
public:
  // True when this failure is to be reported.
  bool Failed() {
    const bool first = !failing_;
    failing_ = true;
    return first;
  }
  void Bound() { failing_ = false; }
  bool Failing() const { return failing_; }

private:
  bool failing_ = false;
};

class CKeltView : public wxView, public ModelView, public ViewMouseHost, public ViewFeedbackTarget {
public:
  CKeltView();
  ~CKeltView() override;
  bool OnCreate(wxDocument *doc, long flags) override;
  void OnDraw(wxDC *) override {}
  void OnUpdate(wxView *sender, wxObject *hint) override;
  bool OnClose(bool deleteWindow) override;

  // Makes the canvas inside `parent` (OnCreate does this in the frame).
  ViewCanvas *CreateCanvas(wxWindow *parent);
  ViewCanvas *Canvas() const { return canvas_; }
  // The canvas is being destroyed: the view draws no more.
  void CanvasGone() { canvas_ = nullptr; }
  // The hint table; `sender` null counts as another view.
  void Update(int hint, void *data, wxView *sender = nullptr);

  // The background as OpenGL takes it, each byte over 255.
  void BackgroundRGB(float rgb[3]) const;

  CViewPort &ViewPort() { return m_viewPort; }
  const CViewPort &ViewPort() const { return m_viewPort; }
  ViewSceneInputs &Scene() { return scene_; }
  const DocSettings *Settings() const;

  // Camera operations.
  void ComputeSceneBox() override;
  void SetProjection() override;
  void SetModelView() override;
  void SetupLighting();
  // Takes a viewport read from a part file when it is usable; otherwise fits the scene.
  void ApplyViewState(const CViewPort &viewPort);

  // The size event: the viewport follows a positive size; the GL viewport is set at paint.
  void OnCanvasSize(int width, int height);
  // The full paint: scene into the back buffer, swap. Nothing when the context is not bound.
  void Paint();
  // Draws the scene into the back buffer and reads its pixels (RGB rows bottom-up); false when
  // the context cannot be bound.
  bool RenderAndRead(std::vector<uint8_t> *rgb, int *width, int *height);

  // Overlays over the scene: after a full render the scene is kept in a texture; an overlay
  // pass puts it back, draws the overlay figures and swaps, so overlays need no scene redraw.
  void DrawOverlays(bool fullPass);
  // The overlay pass into the back buffer without a swap, read back (RGB rows bottom-up); false
  // without a kept scene or a bound context.
  bool ReadOverlayFrame(std::vector<uint8_t> *rgb, int *width, int *height);
  const std::vector<ViewFigure> &Overlays() const { return overlays_; }
  // One of the two 8x8 marker bitmaps centred on a model point (nothing for another index).
  void DrawMarkerBitmap(const Point3 &point, int index);

  // The tool at a point (nothing for ToolDisplayMode 3).
  void DrawTool(const ToolRef *tool, const Point3 &position, const Point3 *axis, const DisplayPlacement *placement,
                int orientationCode, int tipOffsetApplied);
  void DrawCoordinateSystems();
  // The rotary axes of a 4- or 5-axis machine: a point at each centre and a 60-pixel arrow.
  void DrawMachineAxes();
  // A text at a model point with the glyph lists starting at `listBase` (-1: nothing).
  void DrawText(int listBase, const Point3 &point, const char *text);

  // The overlays the toolpath editor drives through hints 10 to 13.
  CHighlightOverlay &Highlight() { return highlight_; }
  CToolCursorOverlay &ToolCursor() { return toolCursor_; }
  // The operation and Z level highlighted through hint 19 (null and -1 when none).
  const Mop *HighlightOperation() const { return m_highlightOperation; }
  int HighlightLevel() const { return m_highlightLevel; }
  // Keys and wheel of the view and the command bar.
  void OnEnterKey() { mouse_.OnEnterKey(); }
  void EndInteraction() { mouse_.EndInteraction(); }
  void OnDeleteKey() { mouse_.OnDeleteKey(); }
  // One zoom step about the window point (x right, y down): 1.1 for a positive delta, else 0.9.
  void OnWheelZoom(int delta, int x, int y) { mouse_.Wheel(delta, x, y); }
  bool IsShiftDown() const { return mouse_.ShiftDown(); }
  // The view's commands, modes, mouse and keys.
  ViewMouse &Input() { return mouse_; }
  // A display toggle (Shade Part, Hide Coordinate Axes, Toggle Display Toolpath, Hide Active
  // Machining Regions, Display Construction Grid); false for another id.
  bool ToggleDisplay(int id);
  // The cursor resource shown over the view: the view mode's, else the frame's (-1: 131).
  int CursorId() const;
  // The state a document reset (New, Open, a unit switch) leaves: both frame overlays emptied,
  // the snap caches forgotten.
  void ResetOverlays();

  // Feedback marks of the core and the commands: drawn over the kept scene at once, gone with
  // the next repaint.
  void DrawFeedbackMarker(int colorIndex, const Point3 &point) override;
  void DrawFeedbackLine(int colorIndex, int penWidth, const Point3 &from, const Point3 &to) override;
  void DrawFeedbackArc3Points(int colorIndex, int penWidth, const Point3 &a, const Point3 &b, const Point3 &c) override;
  void DrawFeedbackCircle3Points(int colorIndex, int penWidth, const Point3 &a, const Point3 &b,
                                 const Point3 &c) override;
  const std::vector<ViewFigure> &FeedbackMarks() const { return feedback_; }
  // A trace drawn at once over the picture until the next repaint, stroked with the pick
  // tolerance: in a colour, in the inverse of the background, in the background (which wipes
  // what it covers), or in the region colour (which becomes the feedback colour -1). A null trace
  // draws nothing.
  void DrawTraceNow(ColorRef rgb, const Trace *trace);
  void DrawTraceInverseNow(const Trace *trace);
  void EraseTraceNow(const Trace *trace);
  void DrawTraceRegionColorNow(const Trace *trace);
  // Window x, y (y from the top) of a model point.
  WindowPoint ToWindow(const Point3 &p) const { return viewWorldToWindow(m_viewPort, p); }
  // The snapped point of a window point for the active interactor and the frame's switches.
  void GetSnapPoint(WindowPoint at, SnapResult *out);

  // ViewMouseHost.
  CViewPort &Camera() override { return m_viewPort; }
  bool HasMainFrame() const override;
  bool IsBusy() const override;
  CViewInteractor *ActiveInteractor() const override;
  ModelView *InteractorView() override { return this; }
  void Snap(WindowPoint at, SnapResult *out) override { GetSnapPoint(at, out); }
  Point3 SceneCentre() override { return m_viewPort.sceneCentre; }
  const CPlaneGrid *ConstructionPlane() override;
  void Redraw() override { RequestRedraw(); }
  void RedrawNow() override;
  void CaptureMouse() override;
  void ReleaseMouse() override;
  void StartHoldTimer(int milliseconds) override;
  void KillHoldTimer() override;
  void SetSnapCursor(int cursorId) override;
  void ShowCursorPosition(const std::string &text) override;
  void ToggleSnapMarker(WindowPoint at) override;
  void RestoreSelectionMode() override;
  void ZoomBoxBegin(WindowPoint at) override;
  void ZoomBoxDrag(WindowPoint at) override;
  void ZoomBoxEnd(WindowPoint at) override;
  void ZoomBoxCancel() override;
  bool RedrawAfterDrag() const override;
  void ContextMenu(WindowPoint at) override;
  void DeleteSelection() override;

  int StockDisplayState() const { return stockDisplayState_; }
  int SimulationRunning() const { return simulationRunning_; }
  int FitCount() const { return fitCount_; }
  bool ToolTipSwitch() const { return toolTip_; }
  int ToolpathThickness() const { return toolpathThickness_; }

  // ModelView.
  void WorldToScreen(const Point3 &p, double *x, double *y) const override;
  void ScreenToView(double x, double y, double *vx, double *vy) const override;
  void ViewToWorld(double vx, double vy, Point3 *out) const override;
  void WorldToView(const Point3 &p, Point3 *out) const override;
  void GetViewDirection(Point3 *out) const override;
  void GetFrame(PlaneFrame *out) const override;
  double GetPickTolerance() const override { return m_viewPort.GetPickTolerance(); }
  double GetZoomFactor() const override { return m_viewPort.GetZoomFactor(); }
  double GetSceneRadius() const override { return m_viewPort.sceneRadius; }
  int GetHeight() const override { return m_viewPort.height; }
  bool IsCtrlDown() const override { return mouse_.CtrlDown(); }
  // The figure joins the overlays, or leaves them when it is there; outside a paint the overlays
  // are drawn again over the kept scene at once.
  void ToggleOverlay(const ViewFigure &figure) override;
  void RequestRedraw() override;
  bool IsPainting() const override { return painting_; }

private:
  CKeltDoc *Doc() const;
  ViewSceneBoxes SceneBoxes() const;
  void DrawScene();
  void DrawGrid();
  void DrawStock();
  // The document's stock model and chuck (KeltViewStock.cpp): the scene takes them, and a
  // height-grid model is drawn from display lists per block of cells, re-made when cut.
  void SyncStockScene();
  void DrawStockGrid();
  void DrawToolpaths();
  void DrawChuck();
  void DrawOverlayRecords();
  void KeyHint(int hint, int key);
  void OnViewCommand(wxCommandEvent &event);
  void OnViewCommandUpdate(wxUpdateUIEvent &event);
  void OnToggleCommand(wxCommandEvent &event);
  void OnToggleUpdate(wxUpdateUIEvent &event);
  ToggleContext Toggles() const;
  // The stock side of the toggles: the view's stock display state and the document's stock.
  void AttachStockToggle(ToggleContext *context, std::optional<DocStockToggle> *stock);
  void OnHoldTimer(wxTimerEvent &event);
  void AddFeedback(ViewFigure figure);
  // An arc or circle through three points, stroked with the pick tolerance.
  void AddStroked(int colorIndex, int penWidth, const Point3 &a, const Point3 &b, const Point3 &c,
                  int (*stroke)(double, const Point3 *, const Point3 *, const Point3 *, ElemArray *));
  // The overlays again soon, once for a run of feedback marks.
  void ScheduleOverlayRefresh();
  // The overlays again over the kept scene (a repaint when none is kept).
  void RefreshOverlays();
  void MakeFonts();
  void FreeFonts();
  bool Bind();
  void KeepScene();
  bool RestoreScene();
  void DrawOverlayFigures();
  // Model length of n window pixels.
  double PixelLength(int n) const;

  ViewCanvas *canvas_ = nullptr;
  CViewPort m_viewPort;
  ViewSceneInputs scene_;
  ColorRef m_currentColor = 0xFFFFFF;
  int m_normalFontLists = -1, m_boldFontLists = -1;
  bool glReady_ = false;
  bool painting_ = false;
  bool toolTip_ = true;
  int toolpathThickness_ = 0;
  int stockDisplayState_ = 1;
  int simulationRunning_ = 0;
  int fitCount_ = 0;
  BindFailureReport bindReport_;
  // Cached geometry of big meshes and toolpaths: a display list per input, rebuilt when its
  // stamp (or the list pointer) changes.
  struct CachedList {
    const void *key = nullptr;
    int stamp = -1;
    unsigned list = 0;
  };
  std::vector<CachedList> toolpathLists_;
  CachedList stockList_;
  std::vector<unsigned> gridLists_;   // one display list per block of the height grid
  std::vector<ViewFigure> overlays_;
  CPlaneGrid gridBackup_;   // the grid as a grid page found it
  CHighlightOverlay highlight_;
  CToolCursorOverlay toolCursor_;
  const Mop *m_highlightOperation = nullptr;
  int m_highlightLevel = -1;
  ViewMouse mouse_{this};
  std::unique_ptr<wxTimer> holdTimer_;
  std::unique_ptr<CZoomBox> zoomBox_;
  int snapCursor_ = 0;
  std::vector<ViewFigure> feedback_;
  bool refreshQueued_ = false;
  // Snap caches: the shown toolpath's move index, rebuilt when the list, its stamp or the camera
  // changes.
  ClsMoveIndex *moveIndex_ = nullptr;
  const void *moveIndexList_ = nullptr;
  int moveIndexStamp_ = 0;
  CViewPort moveIndexCamera_;
  unsigned sceneTexture_ = 0;
  int textureWidth_ = 0, textureHeight_ = 0;
  int keptWidth_ = 0, keptHeight_ = 0;

  wxDECLARE_DYNAMIC_CLASS(CKeltView);
};
