/*
 * Draws the CAM document in an OpenGL canvas and turns mouse, key, menu and hint events into
 * camera moves, display switches and redraws. Window events enter through ViewCanvas, which scales
 * them to device pixels and hands them to the view; document changes enter through OnUpdate and
 * end in Update, which works off a set of action bits. A full Paint draws the scene into the back
 * buffer, copies it to a texture, then lays the overlay figures over it and swaps. Marker and tool
 * cursor changes go through RefreshOverlays, which puts the kept texture back and redraws just the
 * overlays. The drawing code shares m_viewPort as its camera, and Bind must succeed before any GL
 * call, because it makes the context current and does the one-time GL setup.
 */
#include "app/KeltView.h"

#include "app/AppServices.h"
#include "app/GuiHost.h"
#include "app/CommandBar.h"
#include "app/CommandRouting.h"
#include "app/MainFrame.h"
#include "app/MainStatusBar.h"
#include "app/StatusPanes.h"
#include "app/ViewFonts.h"
#include "app/ViewHintRules.h"
#include "app/ViewToggles.h"
#include "app/BrowserBar.h"
#include "app/DocSimulation.h"
#include "app/DocStock.h"
#include "app/keltDoc1.h"
#include "core/array.h"
#include "core/cvArc.h"
#include "core/mesh.h"
#include "core/meshdisplay.h"
#include "host/host.h"
#include "machining/DTool.h"
#include "machining/Machine.h"
#include "machining/MTOOL.h"
#include "machining/Tool.h"
#include "machining/cls.h"
#include "machining/cls_display.h"
#include "machining/cls_select.h"
#include "machining/mop.h"
#include "model/CCsys.h"
#include "model/CEditCmdTarget.h"
#include "model/CModelDisplay.h"
#include "model/CRubberBand.h"
#include "model/CSelectionMan.h"
#include "model/CPlaneMan.h"
#include "model/CToolMan.h"
#include "model/CViewInteractor.h"
#include "model/MDataBase.h"
#include "model/ModelHost.h"
#include "simulation/MWInterface.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/timer.h>

// Registers the class with wx's run-time type system, which lets the document/view framework
// create a view by class name; this needs the default constructor to stay available.
wxIMPLEMENT_DYNAMIC_CLASS(CKeltView, wxView);

namespace {

constexpr int kFontPixels = 16;
// Axis lengths on screen for ordinary coordinate systems and for the one named MCS. PixelLength
// turns them into world units at draw time, so the axes keep their size at every zoom.
constexpr int kNormalAxisPixels = 50;
constexpr int kBoldAxisPixels = 30;
constexpr double kNormalAxisWidth = 1.25;
constexpr double kBoldAxisWidth = 2.5;
constexpr int kLabelGapPixels = 8;
constexpr int kToolStippleLevel = 9;
// At this transparency value DrawStock leaves the stipple off and the stock is drawn solid.
constexpr int kOpaqueStock = 16;
// A part was opened, created or replaced, the units were switched or operations were regenerated.
constexpr int kPartLoadedHint = 6;

// Double buffered RGBA with the deepest depth buffer the display has.
wxGLAttributes canvasAttributes() {
  // The deepest format the display accepts wins. If none of the three depths is supported, the
  // attributes below ask for no particular depth and leave the choice to the driver.
  for (int depth : {32, 24, 16}) {
    wxGLAttributes attrs;
    attrs.PlatformDefaults().RGBA().DoubleBuffer().Depth(depth).EndList();
    if (wxGLCanvas::IsDisplaySupported(attrs)) return attrs;
  }
  wxGLAttributes attrs;
  attrs.PlatformDefaults().RGBA().DoubleBuffer().EndList();
  return attrs;
}

// A ColorRef keeps red in its lowest byte, then green, then blue. For example 0xFF8000 gives red
// 0, green 128/255 = 0.50 and blue 1.0.
void glColorRef(ColorRef c, float alpha = 1.0f) {
  glColor4f(float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float((c >> 16) & 0xFF) / 255.0f, alpha);
}

void toRGB(ColorRef c, uint8_t out[3]) {
  out[0] = uint8_t(c & 0xFF);
  out[1] = uint8_t((c >> 8) & 0xFF);
  out[2] = uint8_t((c >> 16) & 0xFF);
}

Point3 add(const Point3 &a, const Point3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 sub(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 mul(const Point3 &a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Callback for meshdisplayForEachTriangle. It sends one normal for all three corners, so a facet
// looks flat although GL_SMOOTH is on. The caller must have opened glBegin(GL_TRIANGLES), since
// nothing is begun or ended here.
void flatTriangle(const MeshVertex *a, const MeshVertex *b, const MeshVertex *c, const Point3 *n, void *) {
  glNormal3d(n->x, n->y, n->z);
  glVertex3d(a->position.x, a->position.y, a->position.z);
  glVertex3d(b->position.x, b->position.y, b->position.z);
  glVertex3d(c->position.x, c->position.y, c->position.z);
}

// The view commands bound to the view.
constexpr int kViewCommands[] = {
    ID_VIEW_ZOOM_IN,  ID_VIEW_ZOOM_OUT,      ID_VIEW_PAN,        ID_VIEW_CENTER,         ID_VIEW_FIT,
    ID_VIEW_REPAINT,  ID_VIEW_ROTATE_X,      ID_VIEW_ROTATE_Y,   ID_VIEW_ROTATE_Z,       ID_VIEW_ROTATE_CW,
    ID_VIEW_ROTATE_CCW, ID_VIEW_TOP,         ID_VIEW_FRONT,      ID_VIEW_LEFT,           ID_VIEW_ISO,
    ID_VIEW_ZOOM_BOX, ID_VIEW_DYNAMIC_ROTATE, ID_VIEW_DYNAMIC_ZOOM, ID_VIEW_RIGHT,        ID_VIEW_ROTATE_ABOUT_Z,
    ID_VIEW_TO_CPLANE, ID_VIEW_ESCAPE,
};

// Commands whose menu item carries a check mark.
bool viewCommandCheckable(int id) {
  // OnViewCommandUpdate calls Check just for the ids listed here, because wx expects a check state
  // to be set on checkable items alone. A command added with a check mark needs an entry here as
  // well as in kViewCommands.
  switch (id) {
    case ID_VIEW_PAN:
    case ID_VIEW_CENTER:
    case ID_VIEW_ZOOM_BOX:
    case ID_VIEW_DYNAMIC_ROTATE:
    case ID_VIEW_DYNAMIC_ZOOM:
    case ID_VIEW_ROTATE_ABOUT_Z:
    case ID_VIEW_ROTATE_X:
    case ID_VIEW_ROTATE_Y:
    case ID_VIEW_ROTATE_Z:
    case ID_VIEW_ROTATE_CW:
    case ID_VIEW_ROTATE_CCW:
    case ID_VIEW_FRONT:
      return true;
    default:
      return false;
  }
}

// The stock cursor standing in for a cursor resource.
wxStockCursor stockCursorOf(int id) {
  switch (id) {
    case 1: return wxCURSOR_WAIT;
    case 141: return wxCURSOR_CROSS;
    case 142: return wxCURSOR_MAGNIFIER;
    case 143: return wxCURSOR_HAND;
    case 144: return wxCURSOR_SIZING;
    case 145: return wxCURSOR_SIZENS;
    case 146: return wxCURSOR_SIZEWE;
    case 157: return wxCURSOR_CROSS;
    case 161: case 162: case 163: case 164: case 165: return wxCURSOR_BULLSEYE;
    case 166: case 167: case 168: return wxCURSOR_CROSS;
    default: return wxCURSOR_ARROW;
  }
}

// Virtual key code of a wx key, 0 for the keys the view does not take.
int virtualKeyOf(int wxKey) {
  // Both Enter keys map to the same code. A result of 0 makes ViewCanvas::OnKey leave the key to
  // wx.
  switch (wxKey) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: return VIEW_KEY_ENTER;
    case WXK_SHIFT: return VIEW_KEY_SHIFT;
    case WXK_CONTROL: return VIEW_KEY_CTRL;
    case WXK_ESCAPE: return VIEW_KEY_ESCAPE;
    case WXK_DELETE: return VIEW_KEY_DELETE;
    default: return 0;
  }
}

// A window figure of a marker: a filled circle in a square of the given side.
ViewFigure discFigure(WindowPoint at, int radius, unsigned colour) {
  // The four points are left, top, right and bottom of the circle's square. A disc of radius 3 at
  // (10, 20) becomes 7, 17, 13, 23, from which DrawOverlayFigures gets back centre (10.5, 20.5)
  // and radius 3.
  return ViewFigure{ViewFigure::FILLED_ELLIPSE, 1, int(colour),
                    {at.x - radius, at.y - radius, at.x + radius, at.y + radius}};
}

// FNV-1a hash over the bytes of the colour set. DrawToolpaths mixes it into the stamp of its
// cached lists, so a change of a colour rebuilds them.
unsigned colorsKey(const ToolpathColors &c) {
  unsigned h = 2166136261u;
  const auto *p = reinterpret_cast<const uint8_t *>(&c);
  for (size_t i = 0; i < sizeof c; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Canvas

ViewCanvas::ViewCanvas(wxWindow *parent, CKeltView *view)
    : wxGLCanvas(parent, canvasAttributes(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE),
      view_(view) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);   // the scene paints every pixel
  Bind(wxEVT_PAINT, &ViewCanvas::OnPaint, this);
  Bind(wxEVT_SIZE, &ViewCanvas::OnSize, this);
  // One handler takes all the mouse events and tells them apart by event type, so a type added
  // here also needs a branch in OnMouse.
  for (const auto &type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MOTION,
                           wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
    Bind(type, &ViewCanvas::OnMouse, this);
  Bind(wxEVT_KEY_DOWN, &ViewCanvas::OnKey, this);
  Bind(wxEVT_KEY_UP, &ViewCanvas::OnKey, this);
  Bind(wxEVT_SET_CURSOR, &ViewCanvas::OnSetCursor, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &ViewCanvas::OnCaptureLost, this);
  Bind(wxEVT_SET_FOCUS, &ViewCanvas::OnFocus, this);
}

// The view and the canvas can go in either order. Here the canvas tells a view it still has; the
// other way round, the view calls Detach, and the handlers below test view_ before they use it.
ViewCanvas::~ViewCanvas() {
  if (view_) view_->CanvasGone();
  delete context_;
}

// The context is created on the first call with the window on screen and then kept for the life of
// the canvas. Returns false while the window is hidden, when the context is not valid or when it
// can't be made current; nothing may be drawn then.
bool ViewCanvas::MakeCurrent() {
  if (!IsShownOnScreen()) return false;
  if (!context_) {
    wxGLContextAttrs attrs;
    // The scene relies on glBegin, display lists, the matrix stacks and fixed lighting, which a
    // core profile does not offer.
    attrs.PlatformDefaults().CompatibilityProfile().EndList();
    context_ = new wxGLContext(this, nullptr, &attrs);
  }
  return context_->IsOK() && SetCurrent(*context_);
}

// The viewport counts device pixels, while wx gives logical ones. A client area of 800 x 600 at a
// scale factor of 1.5 becomes 1200 x 900. The event is skipped so that the default size handling
// still runs.
void ViewCanvas::OnSize(wxSizeEvent &event) {
  const wxSize size = GetClientSize() * GetContentScaleFactor();
  if (view_) view_->OnCanvasSize(size.x, size.y);
  Refresh(false);
  event.Skip();
}

void ViewCanvas::OnPaint(wxPaintEvent &) {
  // The paint DC must exist even though GL does the drawing: on Windows the region stays invalid
  // without it and paint events keep coming.
  wxPaintDC dc(this);
  if (view_) view_->Paint();
}

void ViewCanvas::OnMouse(wxMouseEvent &event) {
  event.Skip();   // default handling: focus and the framework's own
  if (view_ == nullptr) return;
  ViewMouse &in = view_->Input();
  // Mouse positions are scaled like the canvas size, so that they match m_viewPort. At a factor of
  // 1.5 the logical x 100 becomes 150.
  const double scale = GetContentScaleFactor();
  const int x = int(event.GetX() * scale), y = int(event.GetY() * scale);
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_LEFT_DOWN) {
    // Takes the keyboard focus on a click, so that Enter, Delete and the modifier keys reach
    // OnKey. OnFocus may pass it on to the command bar.
    SetFocus();
    in.LButtonDown(x, y);
  } else if (type == wxEVT_LEFT_UP) {
    in.LButtonUp(x, y);
  } else if (type == wxEVT_RIGHT_DOWN) {
    in.RButtonDown(x, y);
  } else if (type == wxEVT_RIGHT_UP) {
    in.RButtonUp(x, y);
    event.Skip(false);   // the view opened its own menu
  } else if (type == wxEVT_MOTION) {
    in.MouseMove(x, y);
  } else if (type == wxEVT_LEAVE_WINDOW) {
    in.MouseLeave();
  } else if (type == wxEVT_MOUSEWHEEL) {
    in.Wheel(event.GetWheelRotation(), x, y);
  }
}

void ViewCanvas::OnKey(wxKeyEvent &event) {
  event.Skip();
  if (view_ == nullptr) return;
  const int key = virtualKeyOf(event.GetKeyCode());
  if (key == 0) return;
  if (event.GetEventType() == wxEVT_KEY_DOWN) {
    // Escape comes as the frame's accelerator command.
    if (key != VIEW_KEY_ESCAPE) view_->Input().KeyDown(key);
  } else {
    view_->Input().KeyUp(key);
  }
}

// The view picks the cursor afresh for each request, so a change of mode shows without an extra
// call. A negative id stands for no particular cursor and becomes the default one.
void ViewCanvas::OnSetCursor(wxSetCursorEvent &event) {
  if (view_ == nullptr) {
    event.Skip();
    return;
  }
  const int id = view_->CursorId();
  event.SetCursor(wxCursor(stockCursorOf(id < 0 ? kDefaultCursor : id)));
}

// wx requires a window that captures the mouse to handle this event and asserts otherwise, even if
// there is nothing to end.
void ViewCanvas::OnCaptureLost(wxMouseCaptureLostEvent &) {
  // Only a view drag holds the mouse: losing it ends the drag, never the interactor.
  if (view_ && view_->Input().ViewMode() != -1) view_->Input().EndInteraction();
}

void ViewCanvas::OnFocus(wxFocusEvent &event) {
  event.Skip();
  // The command bar's input field takes the keys while it is shown.
  if (view_ == nullptr) return;
  // The call is qualified because CKeltView has its own GetFrame, which fills a PlaneFrame and
  // hides the wxView method. The bar's input field is looked up on each focus event, and a missing
  // bar or field leaves the focus with the canvas.
  if (auto *frame = dynamic_cast<CMainFrame *>(view_->wxView::GetFrame()); frame && frame->IsCommandBarShown()) {
    if (CCommandBar *bar = frame->CommandBarPanel())
      if (wxWindow *input = bar->FindWindow(ID_COMMAND_INPUT)) input->SetFocus();
  }
}

// ---------------------------------------------------------------------------------------------
// View

CKeltView::CKeltView() {
  // Both environment variables are read once, at construction, so a later change of the
  // environment does not affect this view.
  toolTip_ = viewToolTipSwitch(std::getenv("QUORV_DISPLAYTOOLTIP"));
  toolpathThickness_ = viewToolpathThickness(std::getenv("QUORV_TOOLPATH_THICKNESS"));
  // Bind is written with wxEvtHandler:: because CKeltView::Bind, which makes the GL context
  // current, hides it. The same holds for the timer binding in StartHoldTimer.
  for (int id : kViewCommands) {
    wxEvtHandler::Bind(wxEVT_MENU, &CKeltView::OnViewCommand, this, WxCommandId(id));
    wxEvtHandler::Bind(wxEVT_UPDATE_UI, &CKeltView::OnViewCommandUpdate, this, WxCommandId(id));
  }
  for (int id : {ID_VIEW_SHADE_PART, ID_VIEW_HIDE_AXES, ID_VIEW_TOGGLE_TOOLPATH, ID_VIEW_HIDE_REGIONS,
                 ID_VIEW_TOGGLE_GRID, ID_VIEW_TOGGLE_STOCK, ID_VIEW_RESET_CUT_STOCK_COLOR}) {
    wxEvtHandler::Bind(wxEVT_MENU, &CKeltView::OnToggleCommand, this, WxCommandId(id));
    wxEvtHandler::Bind(wxEVT_UPDATE_UI, &CKeltView::OnToggleUpdate, this, WxCommandId(id));
  }
}

// Takes back every pointer to this view or its camera that outlives it: in the model display, the
// canvas and the shared display state. The shared pointers are cleared only if they still name
// this view, since another view may have registered itself in the meantime.
CKeltView::~CKeltView() {
  // The model display must not keep a view that is gone.
  if (CKeltDoc *doc = Doc(); doc && doc->DataBase() && doc->DataBase()->GetDisplay()->GetView() == this)
    doc->DataBase()->GetDisplay()->SetView(nullptr);
  if (canvas_) canvas_->Detach();
  if (displayViewPort() == &m_viewPort) displaySetViewPort(nullptr);
  if (displayFeedbackTarget() == this) displaySetFeedbackTarget(nullptr);
  if (holdTimer_) holdTimer_->Stop();
  clsMoveIndexFree(&moveIndex_);
}

// Uses the application's top window as its frame instead of making one per view, and fails without
// it. The canvas is created first, then the view is tied to the frame, the document's machine and
// the frame's interactors. The last step activates the view, which makes it the document manager's
// current one.
bool CKeltView::OnCreate(wxDocument *doc, long flags) {
  if (!wxView::OnCreate(doc, flags)) return false;
  wxWindow *frame = GetDocumentManager() ? wxTheApp->GetTopWindow() : nullptr;
  if (!frame) return false;
  CreateCanvas(frame);
  SetFrame(frame);
  // The machine the rotary hints and the machine axes follow is the document's.
  if (auto *kelt = dynamic_cast<CKeltDoc *>(doc)) scene_.machine = &kelt->Machine();
  if (auto *main = dynamic_cast<CMainFrame *>(frame)) {
    main->SetViewWindow(canvas_);   // between the frame's docked bars
    // A new active interactor ends the running view mode.
    main->Interactors().onActivate = [this] { mouse_.EndViewMode(); };
  } else {
    // A frame of another class has no SetViewWindow, so the canvas simply fills it through a
    // sizer.
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(canvas_, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Layout();
  }
  Activate(true);
  return true;
}

// Creates the canvas, starts the camera in the top view at the canvas size, and registers the view
// for drawing. Registration passes the address of m_viewPort, so the display functions see each
// later camera change without being told.
ViewCanvas *CKeltView::CreateCanvas(wxWindow *parent) {
  canvas_ = new ViewCanvas(parent, this);
  const wxSize size = canvas_->GetClientSize() * canvas_->GetContentScaleFactor();
  m_viewPort.Init(VIEWPORT_TOP, size.x, size.y);
  // The kit knows the window as a view of its own, current and of the window's size.
  if (MWInterfaceKitStarted() && MWInterfaceRegisterView(canvas_) == 0) {
    MWInterfaceApplyView(canvas_);
    MWInterfaceResizeDriver(size.x, size.y);
  }
  displaySetViewPort(&m_viewPort);
  displaySetFeedbackTarget(this);
  // The document may have no model yet. DrawScene sets the display's view again on each frame, so
  // a model that comes later is covered too.
  if (CKeltDoc *doc = Doc(); doc && doc->DataBase()) doc->DataBase()->GetDisplay()->SetView(this);
  return canvas_;
}

// Undoes what OnCreate and CreateCanvas registered, once the base class has agreed to close. A
// refusal there leaves the view fully working.
bool CKeltView::OnClose(bool deleteWindow) {
  if (!wxView::OnClose(deleteWindow)) return false;
  if (CKeltDoc *doc = Doc(); doc && doc->DataBase() && doc->DataBase()->GetDisplay()->GetView() == this)
    doc->DataBase()->GetDisplay()->SetView(nullptr);
  // The canvas is let go, not deleted; as a child window it is destroyed by its parent. With
  // canvas_ null, RequestRedraw, Bind and the capture methods do nothing from here on.
  if (canvas_) canvas_->Detach();
  canvas_ = nullptr;
  if (displayFeedbackTarget() == this) displaySetFeedbackTarget(nullptr);
  // The callback captured this view in OnCreate and would call into a destroyed object if it
  // stayed in the frame.
  if (auto *main = dynamic_cast<CMainFrame *>(wxView::GetFrame())) main->Interactors().onActivate = nullptr;
  if (holdTimer_) holdTimer_->Stop();
  Activate(false);
  return true;
}

CKeltDoc *CKeltView::Doc() const { return dynamic_cast<CKeltDoc *>(GetDocument()); }

// Null without a document. The drawing methods then fall back on a static DocSettings with default
// values.
const DocSettings *CKeltView::Settings() const {
  const CKeltDoc *doc = Doc();
  return doc ? &doc->Settings() : nullptr;
}

// Uses the same byte order as glColorRef, red lowest. Without a document the result is black.
void CKeltView::BackgroundRGB(float rgb[3]) const {
  const DocSettings *s = Settings();
  const unsigned c = s ? s->backgroundColor : 0u;
  rgb[0] = float(c & 0xFF) / 255.0f;
  rgb[1] = float((c >> 8) & 0xFF) / 255.0f;
  rgb[2] = float((c >> 16) & 0xFF) / 255.0f;
}

// Marks the canvas as dirty and returns; painting follows from the event loop, so several requests
// in a row cost one Paint. The background is not erased, because the scene covers it.
void CKeltView::RequestRedraw() {
  if (canvas_) canvas_->Refresh(false);
}

// ---------------------------------------------------------------------------------------------
// Camera

ViewSceneBoxes CKeltView::SceneBoxes() const {
  ViewSceneBoxes boxes;
  bsInitBox(&boxes.part);
  bsInitBox(&boxes.stock);
  bsInitBox(&boxes.toolpath);
  bsInitBox(&boxes.grid);
  if (const CKeltDoc *doc = Doc(); doc && doc->DataBase()) {
    // The part box is the box of the surfaces and curves in the model.
    doc->DataBase()->GetObjectsExtents(MODEL_ALL_OBJECTS, nullptr, &boxes.part);
    if (const CPlaneMan *planes = doc->PlaneManager()) {
      const CPlaneGrid &g = planes->m_current;
      // The grid is centred on its origin, so its corners lie one extent to each side. With
      // extents 50 and 30 on the X and Y axes the box runs from -50 to 50 and from -30 to 30
      // around the origin. All four corners are needed because the plane may be tilted.
      for (int sx : {-1, 1})
        for (int sy : {-1, 1}) {
          const Point3 p = add(g.m_origin, add(mul(g.m_xAxis, sx * g.m_extentX), mul(g.m_yAxis, sy * g.m_extentY)));
          BBox b{p.x, p.y, p.z, p.x, p.y, p.z};
          bsUnionBoxes(&boxes.grid, &b, &boxes.grid);
        }
      boxes.hasGrid = true;
    }
  }
  if (scene_.stock != nullptr) {
    BBox b;
    bsInitBox(&b);
    const Mesh *m = scene_.stock;
    // Walks the whole mesh on each call, so the cost of SceneBoxes grows with the stock. The
    // lambda captures nothing and gets the box through the void pointer, as the callback is a
    // plain function pointer.
    meshdisplayForEachTriangle(
        m,
        [](const MeshVertex *a, const MeshVertex *bb, const MeshVertex *c, const Point3 *, void *box) {
          for (const MeshVertex *v : {a, bb, c}) {
            BBox p{v->position.x, v->position.y, v->position.z, v->position.x, v->position.y, v->position.z};
            bsUnionBoxes(static_cast<BBox *>(box), &p, static_cast<BBox *>(box));
          }
        },
        &b);
    boxes.stock = b;
  }
  // Only a single shown toolpath adds to the extents. With none or several, the toolpath box stays
  // empty.
  if (scene_.toolpaths.size() == 1) {
    BBox b;
    bsInitBox(&b);
    if (clsGetBox(scene_.toolpaths[0], &b) == 0) boxes.toolpath = b;
  }
  return boxes;
}

// Refreshes the centre and radius of the scene sphere. It must run before FitScene and whenever
// the extents change, as the light in SetupLighting is placed from the same sphere.
void CKeltView::ComputeSceneBox() {
  m_viewPort.ResetFit();
  static const DocSettings defaults;
  const DocSettings &s = Settings() ? *Settings() : defaults;
  viewComputeSceneSphere(SceneBoxes(), s, &m_viewPort.sceneCentre, &m_viewPort.sceneRadius);
}

void CKeltView::SetProjection() {
  if (!glReady_) return;
  static const DocSettings defaults;
  const DocSettings &s = Settings() ? *Settings() : defaults;
  const double d = viewDepthRange(SceneBoxes(), s, m_viewPort.eye);
  // Parallel projection with a depth range the same length before and behind the eye. Geometry
  // behind the eye point is therefore still shown as long as it lies within d. The matrix mode is
  // left at GL_MODELVIEW, which the drawing code expects.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(m_viewPort.xMin, m_viewPort.xMax, m_viewPort.yMin, m_viewPort.yMax, -d, d);
  glMatrixMode(GL_MODELVIEW);
}

void CKeltView::SetModelView() {
  if (!glReady_) return;
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const CViewPort &v = m_viewPort;
  gluLookAt(v.eye.x, v.eye.y, v.eye.z, v.target.x, v.target.y, v.target.z, v.up.x, v.up.y, v.up.z);
}

// Sets up material and light for the current camera. DrawScene calls it after the matrices are
// set, and again after the kit has drawn. The model-view matrix is pushed and popped, so the
// caller's matrix survives.
void CKeltView::SetupLighting() {
  if (!glReady_) return;
  static const DocSettings defaults;
  const DocSettings &s = Settings() ? *Settings() : defaults;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_CULL_FACE);
  // Ambient and diffuse follow glColor, so the drawing methods choose a surface colour with a
  // plain colour call. The faces and the tracked properties are chosen before tracking is switched
  // on, because enabling takes over the current colour at once.
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  const GLfloat ambient[] = {0.3f, 0.3f, 0.3f, 0.2f}, diffuse[] = {0.3f, 0.3f, 0.3f, 1.0f},
                specular[] = {1, 1, 1, 1}, emission[] = {0, 0, 0, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 128.0f);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
  const GLfloat model[] = {0.25f, 0.25f, 0.25f, 1.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, model);
  // Lights back faces with the reversed normal. With culling off, an open surface seen from behind
  // would otherwise come out dark.
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  const ViewLight light = viewLight(s, m_viewPort.sceneCentre, m_viewPort.sceneRadius);
  // The light stands in model space: the model-view matrix of the camera places it.
  SetModelView();
  glLightfv(GL_LIGHT0, GL_AMBIENT, light.ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, light.diffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, light.specular);
  // GL multiplies the position by the model-view matrix that is current at this call and stores
  // the result. It must therefore come after SetModelView and be repeated whenever the camera
  // changes.
  glLightfv(GL_LIGHT0, GL_POSITION, light.position);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glPopMatrix();
}

void CKeltView::ApplyViewState(const CViewPort &viewPort) {
  // The incoming viewport carries the size of the window it was saved from, so the present size is
  // put back after the copy. If the viewport is not usable, the view is fitted to the scene
  // instead and this counts as a fit.
  const int w = m_viewPort.width, h = m_viewPort.height;
  if (!viewPort.IsUsable()) {
    ComputeSceneBox();
    m_viewPort.FitScene();
    ++fitCount_;
    return;
  }
  m_viewPort = viewPort;
  m_viewPort.Resize(w, h);
}

// An empty size, as a minimised window can report, is ignored. The camera keeps its last valid
// shape and no division by zero can follow from it.
void CKeltView::OnCanvasSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  m_viewPort.Resize(width, height);
  // The kit's driver and its view of this window follow the size.
  if (canvas_ && MWInterfaceKitStarted()) MWInterfaceResizeDriver(width, height);
}

// World length of n vertical pixels. Since the projection is parallel, it is the same at every
// depth. With 200 units shown over 800 pixels, 50 pixels are 12.5 units.
double CKeltView::PixelLength(int n) const {
  const Point3 a = m_viewPort.ScreenToWorld(0, 0), b = m_viewPort.ScreenToWorld(0, n);
  return std::sqrt(dot(sub(a, b), sub(a, b)));
}

// ---------------------------------------------------------------------------------------------
// Hints

void CKeltView::OnUpdate(wxView *sender, wxObject *hint) {
  if (const auto *h = dynamic_cast<const ViewHint *>(hint)) {
    Update(h->Hint(), h->Data(), sender);
    return;
  }
  Update(0, nullptr, sender);
}

// viewHintActions turns the hint into a set of action bits, and the blocks below run in a fixed
// order: camera and settings first, then overlays, then changes to the grid and coordinate
// systems, and a single redraw request at the end. What data points to depends on the hint, so
// each cast is valid just for the bits tested with it.
void CKeltView::Update(int hint, void *data, wxView *sender) {
  const unsigned act = viewHintActions(hint, data != nullptr);
  CKeltDoc *doc = Doc();
  DocSettings *s = doc ? &doc->Settings() : nullptr;
  if (act & VIEW_DO_RESET_STOCK_STATE) {
    stockDisplayState_ = 1;
    simulationRunning_ = 0;
  }
  if ((act & VIEW_DO_BACKGROUND) && data && s) s->backgroundColor = *static_cast<const ColorRef *>(data);
  if (act & VIEW_DO_APPLY_VIEW) {
    // The document hands over a viewport read from the part file; it is freed here.
    auto *vp = static_cast<CViewPort *>(data);
    ApplyViewState(*vp);
    delete vp;
  }
  // A fit includes recomputing the scene sphere, so the two actions exclude each other. fitCount_
  // counts the fits made here and in ApplyViewState.
  if (act & VIEW_DO_FIT) {
    ComputeSceneBox();
    m_viewPort.FitScene();
    ++fitCount_;
  } else if (act & VIEW_DO_SCENE_BOX) {
    ComputeSceneBox();
  }
  if ((act & VIEW_DO_RESET_MCS) && doc && doc->CoordinateSystems()) doc->CoordinateSystems()->ResetMcs();
  // A new, opened or regenerated part or a unit switch frees the operations and tools the
  // overlays point at; so does a tool list without the cursor's tool.
  if (hint == kPartLoadedHint) ResetOverlays();
  if (hint == MODEL_HINT_TOOLS_CHANGED && toolCursor_.tool != nullptr) {
    const CToolMan *tools = doc ? doc->ToolManager() : nullptr;
    // Compares addresses and never looks into the cursor's tool, which may already have been freed
    // when the list changed.
    const bool kept = tools && std::any_of(tools->m_tools.begin(), tools->m_tools.end(),
                                           [&](const ToolPtr &t) { return t.get() == toolCursor_.tool; });
    if (!kept) {
      ResetOverlays();
      RequestRedraw();
    }
  }
  // The view that made the selection change leaves here, and none of the later steps run for it.
  if ((act & VIEW_DO_SELECTION) && sender == this) return;
  CPlaneMan *planes = doc ? doc->PlaneManager() : nullptr;
  if ((act & VIEW_DO_GRID_BACKUP) && planes) gridBackup_ = planes->m_current;
  // The grid is compared with its backup first, so restoring an unchanged grid costs no redraw.
  if ((act & VIEW_DO_GRID_RESTORE) && planes && !(planes->m_current == gridBackup_)) {
    planes->m_current = gridBackup_;
    if (s && s->hideGrid == 0) RequestRedraw();
  }
  if (act & VIEW_DO_COMPARE && s) {
    // Shows one frame with just the stock. Paint is called directly instead of requesting a
    // redraw: a queued paint would run after the flags have been put back and would show the
    // normal scene.
    const DocSettings saved = *s;
    s->hidePart = s->hideToolpath = s->hideGrid = s->hideRegions = s->hideAxes = 1;
    s->hideStock = 0;
    Paint();
    s->hidePart = saved.hidePart;
    s->hideToolpath = saved.hideToolpath;
    s->hideGrid = saved.hideGrid;
    s->hideRegions = saved.hideRegions;
    s->hideAxes = saved.hideAxes;
    s->hideStock = saved.hideStock;
  }
  bool overlaysChanged = false;
  if (act & VIEW_DO_TOOL_CURSOR) overlaysChanged = toolCursor_.MoveTo(static_cast<const ToolCursorMove *>(data));
  if (act & VIEW_DO_ERASE_OVERLAYS) {
    overlaysChanged = toolCursor_.Erase();
    // Here the highlighted entries go as well as the tool cursor. The shown flag has to be read
    // before Erase, because it decides whether a refresh is needed.
    if (hint == 12) {
      overlaysChanged = overlaysChanged || highlight_.shown;
      highlight_.Erase();
    }
  }
  if (act & VIEW_DO_HIGHLIGHT_ENTRIES) {
    highlight_.Draw(static_cast<const std::vector<HighlightEntry> *>(data));
    overlaysChanged = true;
  }
  if (overlaysChanged) RefreshOverlays();
  // With data, the level number belongs to the operation active now. Without data both fields are
  // reset, and DrawToolpaths goes back to its cached lists. Keeping the operation stops the level
  // from being applied to another one selected later.
  if (act & VIEW_DO_HIGHLIGHT_LEVEL) {
    m_highlightOperation = data ? scene_.activeOperation : nullptr;
    m_highlightLevel = data ? *static_cast<const int *>(data) : -1;
    if (s == nullptr || s->hideToolpath == 0) RequestRedraw();
  }
  bool changed = false;
  if ((act & VIEW_DO_GRID_CHANGE) && planes && data) {
    const ViewSceneBoxes boxes = SceneBoxes();
    // The stock box is passed only if there is a stock; a null pointer tells an absent stock from
    // an empty box.
    const BBox *stock = scene_.stock ? &boxes.stock : nullptr;
    changed = viewApplyGridChange(hint, *static_cast<const GridPageValues *>(data), stock, &boxes.part,
                                  &planes->m_current);
    if (changed) ComputeSceneBox();
  }
  if ((act & VIEW_DO_ROTARY) && data && scene_.machine && doc && doc->CoordinateSystems()) {
    // Twelve values: the origin followed by the X, Y and Z axes, the layout that
    // DrawCoordinateSystems reads.
    double frame[12];
    if (viewRotaryFrame(*scene_.machine, *static_cast<const RotaryTurn *>(data), frame)) {
      CCsysList *csys = doc->CoordinateSystems();
      csys->SetFrame(csys->GetMcsIndex(), frame);
      changed = true;
    }
  }
  if ((act & (VIEW_DO_KEY | VIEW_DO_WHEEL)) && data) KeyHint(hint, *static_cast<const int *>(data));
  if (act & VIEW_DO_TOOL_STATUS) {
    std::string text;
    auto *frame = dynamic_cast<CMainFrame *>(wxView::GetFrame());
    const ToolRef *active = doc && doc->ToolManager() ? doc->ToolManager()->m_activeTool : nullptr;
    if (frame && viewToolStatusText(active, AppString(59140), &text)) frame->SetToolText(text.c_str());
  }
  // Gathers the reasons for a redraw into one request. The overlay actions are not among them,
  // since RefreshOverlays has already dealt with those.
  const bool redraw = changed || (act & (VIEW_DO_REDRAW | VIEW_DO_SELECTION | VIEW_DO_DRAW_NEW_CURVES)) ||
                      ((act & VIEW_DO_REDRAW_UNLESS_GRID_HIDDEN) && s && s->hideGrid == 0);
  if (redraw) RequestRedraw();
}

// Handles keys and wheel turns that arrive as hints instead of canvas events. Hint 1003 is a wheel
// turn with key as its amount, 1001 a key press, and other hints count as a key release. Escape
// ends the running interaction and is not passed on as a key press.
void CKeltView::KeyHint(int hint, int key) {
  if (hint == 1003) {
    // The command bar's wheel: about the cursor when it is over the view, else the centre.
    int x = m_viewPort.width / 2, y = m_viewPort.height / 2;
    if (canvas_) {
      const wxPoint p = canvas_->ScreenToClient(wxGetMousePosition());
      if (p.x >= 0 && p.y >= 0 && p.x < m_viewPort.width && p.y < m_viewPort.height) {
        x = p.x;
        y = p.y;
      }
    }
    OnWheelZoom(key, x, y);
    return;
  }
  if (hint != 1001) {
    mouse_.KeyUp(key);
    return;
  }
  if (key == VIEW_KEY_ESCAPE) {
    EndInteraction();
    return;
  }
  mouse_.KeyDown(key);
}

// Brings overlay changes to the screen without drawing the model again. During a paint it does
// nothing, because the overlays are drawn at the end of that paint. Without a kept picture or a
// usable context it asks for a full repaint.
void CKeltView::RefreshOverlays() {
  if (painting_ || canvas_ == nullptr) return;
  if (keptWidth_ > 0 && Bind()) {
    DrawOverlays(false);
  } else {
    RequestRedraw();
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing

bool CKeltView::Bind() {
  if (canvas_ == nullptr) return false;
  if (!canvas_->MakeCurrent()) {
    // bindReport_ decides whether this failure is reported, and is told of each success below.
    // Paint calls Bind every time, so an unconditional message box could come up over and over.
    if (bindReport_.Failed()) {
      const std::string text = "wglMakeCurrent Failed " + std::to_string(int(glGetError()));
      WriteLogLine(text.c_str());
      AppMessageBox(text, wxOK | wxICON_ERROR);
    }
    return false;
  }
  bindReport_.Bound();
  if (!glReady_) {
    glReady_ = true;
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glShadeModel(GL_SMOOTH);
    // The fonts are display lists and belong to the context, so they can't be built before one is
    // current.
    MakeFonts();
  }
  return true;
}

// Draws a complete frame. The order matters: KeepScene must copy the back buffer after the scene
// is finished and before the overlays are on it, or old markers would be baked into the picture
// that later refreshes start from.
void CKeltView::Paint() {
  if (painting_ || !Bind()) return;
  // The snap marker goes before painting; the feedback marks go with the repaint.
  painting_ = true;
  // painting_ is set around this call because erasing the marker ends in RefreshOverlays, which
  // would otherwise put the old scene on screen just before the new one.
  mouse_.EraseSnapMarker();
  painting_ = false;
  feedback_.clear();
  DrawScene();
  KeepScene();
  DrawOverlays(true);
}

// Copies the finished scene from the back buffer into a texture. A window of 1200 x 900 gets a
// texture of 2048 x 1024 and fills its lower left part.
void CKeltView::KeepScene() {
  const int w = m_viewPort.width, h = m_viewPort.height;
  if (w <= 0 || h <= 0) return;
  // GL 1.1 textures have power-of-two sides.
  int tw = 1, th = 1;
  while (tw < w) tw *= 2;
  while (th < h) th *= 2;
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // The window is too large for a texture. A kept width of 0 makes RefreshOverlays repaint the
  // whole scene for each overlay change.
  if (tw > maxSize || th > maxSize) {
    keptWidth_ = keptHeight_ = 0;
    return;
  }
  if (sceneTexture_ == 0) glGenTextures(1, &sceneTexture_);
  glBindTexture(GL_TEXTURE_2D, sceneTexture_);
  // Storage is allocated again only when the rounded size changes. Resizing from 1200 x 900 to
  // 1300 x 1000 keeps the same 2048 x 1024 texture.
  if (tw != textureWidth_ || th != textureHeight_) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, tw, th, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    textureWidth_ = tw;
    textureHeight_ = th;
  }
  // The back buffer is read before the swap, as its contents are undefined afterwards.
  glReadBuffer(GL_BACK);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
  glBindTexture(GL_TEXTURE_2D, 0);
  keptWidth_ = w;
  keptHeight_ = h;
}

// Paints the kept scene into the back buffer. Returns false if there is none or if the window size
// has changed since, as the picture would no longer line up with the camera. Only colours come
// back, not depths.
bool CKeltView::RestoreScene() {
  if (keptWidth_ != m_viewPort.width || keptHeight_ != m_viewPort.height || keptWidth_ <= 0) return false;
  glViewport(0, 0, keptWidth_, keptHeight_);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // One unit per pixel with the origin at the lower left, so the picture is put back at exactly
  // the size it was taken.
  glOrtho(0, keptWidth_, 0, keptHeight_, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_POLYGON_STIPPLE);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, sceneTexture_);
  // The texture replaces the colour outright; otherwise the last glColor would tint the scene.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  // Share of the texture that holds the picture: for 1200 x 900 in 2048 x 1024, u is 0.586 and v
  // is 0.879.
  const double u = double(keptWidth_) / textureWidth_, v = double(keptHeight_) / textureHeight_;
  glBegin(GL_QUADS);
  glTexCoord2d(0, 0);
  glVertex2d(0, 0);
  glTexCoord2d(u, 0);
  glVertex2d(keptWidth_, 0);
  glTexCoord2d(u, v);
  glVertex2d(keptWidth_, keptHeight_);
  glTexCoord2d(0, v);
  glVertex2d(0, keptHeight_);
  glEnd();
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_DEPTH_TEST);
  return true;
}

// Draws everything that lies over the scene: the records in model space first, then the figures in
// window pixels. It leaves depth test and lighting switched on if there were figures, and does not
// swap buffers.
void CKeltView::DrawOverlayFigures() {
  DrawOverlayRecords();
  if (overlays_.empty() && feedback_.empty()) return;
  const int w = m_viewPort.width, h = m_viewPort.height;
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Figures are in window pixels counted from the top.
  glOrtho(0, w, h, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  // The feedback marks first, the XOR figures over them.
  for (const std::vector<ViewFigure> *list : {&feedback_, &overlays_}) {
    for (const ViewFigure &f : *list) {
      glColorRef(ColorRef(f.colour));
      const double previous = displaySetLineWidthGL(f.penWidth);
      if ((f.kind == ViewFigure::ELLIPSE || f.kind == ViewFigure::FILLED_ELLIPSE) && f.points.size() >= 4) {
        // The half pixel moves the figure from the pixel's corner to its centre. Taking the
        // absolute size below lets the corner points come in either order.
        const double cx = (f.points[0] + f.points[2]) / 2.0 + 0.5, cy = (f.points[1] + f.points[3]) / 2.0 + 0.5;
        const double rx = std::abs(f.points[2] - f.points[0]) / 2.0, ry = std::abs(f.points[3] - f.points[1]) / 2.0;
        glBegin(f.kind == ViewFigure::FILLED_ELLIPSE ? GL_POLYGON : GL_LINE_LOOP);
        // The circle is a polygon of 32 points, one every 11.25 degrees.
        for (int i = 0; i < 32; ++i) {
          const double a = i * 2 * 3.14159265358979323846 / 32;
          glVertex2d(cx + rx * std::cos(a), cy + ry * std::sin(a));
        }
        glEnd();
      } else {
        glBegin(GL_LINE_STRIP);
        // Points are stored as a flat list of x, y pairs; the loop condition drops an odd last
        // value.
        for (size_t i = 0; i + 1 < f.points.size(); i += 2) glVertex2d(f.points[i] + 0.5, f.points[i + 1] + 0.5);
        glEnd();
      }
      displaySetLineWidthGL(previous);
    }
  }
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
}

// With fullPass the back buffer already holds the fresh scene. Otherwise the kept picture is put
// back first, since a swap leaves the back buffer undefined. If that fails, a full repaint is
// requested and nothing is swapped.
void CKeltView::DrawOverlays(bool fullPass) {
  if (!fullPass && !RestoreScene()) {
    RequestRedraw();
    return;
  }
  DrawOverlayFigures();
  glFlush();
  canvas_->SwapBuffers();
}

// Gives the effect of XOR drawing: a figure handed in once appears, the same figure handed in
// again disappears. Callers must therefore repeat exactly the same figure to remove it; one that
// differs in any compared value is added as a second figure.
void CKeltView::ToggleOverlay(const ViewFigure &figure) {
  const auto it = std::find(overlays_.begin(), overlays_.end(), figure);
  if (it != overlays_.end()) {
    overlays_.erase(it);
  } else {
    overlays_.push_back(figure);
  }
  // Inside a paint the overlay pass draws them; outside, over the kept scene now.
  RefreshOverlays();
}

// Reads the kept scene with the current overlays, as RGB rows from the bottom up, without swapping
// or drawing the model again. Returns false if the context or a matching kept picture is not
// available, and then leaves the outputs alone.
bool CKeltView::ReadOverlayFrame(std::vector<uint8_t> *rgb, int *width, int *height) {
  if (!Bind() || !RestoreScene()) return false;
  DrawOverlayFigures();
  glFinish();
  *width = m_viewPort.width;
  *height = m_viewPort.height;
  rgb->assign(size_t(*width) * size_t(*height) * 3, 0);
  // Rows are packed without padding to match the buffer size above. At a width of 101 a row has
  // 303 bytes, and GL's default alignment of 4 would write 304.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, *width, *height, GL_RGB, GL_UNSIGNED_BYTE, rgb->data());
  return true;
}

void CKeltView::DrawMarkerBitmap(const Point3 &point, int index) { displayDrawMarkerBitmap(point, index); }

// Like ReadOverlayFrame, but draws the scene anew and so needs no kept picture. Unlike Paint it
// keeps the feedback marks and the snap marker, and the screen is not updated.
bool CKeltView::RenderAndRead(std::vector<uint8_t> *rgb, int *width, int *height) {
  if (!Bind()) return false;
  DrawScene();
  KeepScene();
  DrawOverlayFigures();
  glFinish();
  *width = m_viewPort.width;
  *height = m_viewPort.height;
  rgb->assign(size_t(*width) * size_t(*height) * 3, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, *width, *height, GL_RGB, GL_UNSIGNED_BYTE, rgb->data());
  return true;
}

// Draws the scene in a fixed order into the back buffer and leaves the swap to the caller. It
// expects a current context. painting_ is held for the whole run, so overlay changes made while
// drawing don't start a pass of their own.
void CKeltView::DrawScene() {
  CKeltDoc *doc = Doc();
  static const DocSettings defaults;
  const DocSettings &s = doc ? doc->Settings() : defaults;
  painting_ = true;
  displaySetDrawing(true);
  displaySetViewColors(m_currentColor, s.selectionColor);
  glViewport(0, 0, m_viewPort.width, m_viewPort.height);
  // The camera matrices come before the lighting, and all three are set on every frame, since the
  // camera or the settings may have changed since the last one.
  SetProjection();
  SetModelView();
  SetupLighting();
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_POLYGON_STIPPLE);
  // 1. Background.
  glClearColor(float(s.backgroundColor & 0xFF) / 255.0f, float((s.backgroundColor >> 8) & 0xFF) / 255.0f,
               float((s.backgroundColor >> 16) & 0xFF) / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // 2. Construction grid.
  if (s.hideGrid == 0) DrawGrid();
  // 3. Model objects in their own colours, then the selected ones in the selection colour.
  if (doc && doc->DataBase()) {
    MDataBase *db = doc->DataBase();
    CModelDisplay *display = db->GetDisplay();
    display->SetView(this);
    toRGB(s.selectionColor, display->m_settings.selection);
    toRGB(s.backgroundColor, display->m_settings.background);
    display->BeginFrame();
    db->DrawAll(12);
    uint8_t selection[3];
    toRGB(s.selectionColor, selection);
    db->DrawSelectedWithAttributes(selection, 0, 28);
    display->EndFrame();
  }
  // 4. Stock model; a kit solid is drawn by the kit after the scene.
  SyncStockScene();
  const bool kitDraws = scene_.kit != nullptr && MWInterfaceKitStarted();
  if (kitDraws) {
    // The draw flag is cleared first and set only for a visible stock. MWInterfaceDraw below is
    // called in both cases.
    MWInterfaceSetDrawFlag(0);
    if (s.hideStock == 0) {
      MWInterfaceSetVisibility(scene_.kit, s.toolDisplayMode, s.toolHolderDisplay);
      MWInterfaceSetDrawFlag(1);
    }
  } else if (s.hideStock == 0) {
    DrawStock();
    DrawStockGrid();
  }
  // 5. The tool of a running simulation.
  if (scene_.tool != nullptr) {
    // A zero vector means that no axis is given, and DrawTool then gets a null pointer instead of
    // a direction of no length.
    const bool hasAxis = scene_.toolAxis.x != 0 || scene_.toolAxis.y != 0 || scene_.toolAxis.z != 0;
    DrawTool(scene_.tool, scene_.toolPosition, hasAxis ? &scene_.toolAxis : nullptr, scene_.toolPlacement,
             scene_.toolOrientationCode, scene_.toolTipOffsetApplied);
  }
  // 6. Toolpaths in their move colours.
  if (s.hideToolpath == 0) DrawToolpaths();
  // 7. The containment of the one selected turning operation.
  if (scene_.stockTabShown == 0 && scene_.activeOperation != nullptr && s.hideToolpath == 0) {
    glDisable(GL_LIGHTING);
    mopDrawTurnBoundary(scene_.activeOperation);
    glEnable(GL_LIGHTING);
  }
  // 8. Chuck.
  if (s.chuckDisplay != 0 && scene_.stockTabShown != 0) DrawChuck();
  // 9. Machine axes.
  if (scene_.machineAxes != 0) DrawMachineAxes();
  // 10. Coordinate systems, unless the axes are hidden.
  if (s.hideAxes == 0) DrawCoordinateSystems();
  // The kit draws its model into this context with the view's own matrices, so its camera is
  // the view's; its shading leaves the light to be set again.
  if (kitDraws) {
    MWInterfaceDraw(scene_.kit);
    // This has to follow the kit's draw, because the overlay pass may still draw a lit tool over
    // this frame.
    SetupLighting();
  }
  glFlush();
  displaySetDrawing(false);
  painting_ = false;
}

void CKeltView::DrawGrid() {
  const CKeltDoc *doc = Doc();
  if (!doc || !doc->PlaneManager()) return;
  std::vector<GridLine> lines;
  doc->PlaneManager()->m_current.GetDrawLines(&lines);
  if (lines.empty()) return;
  const DocSettings &s = doc->Settings();
  glDisable(GL_LIGHTING);
  glDisable(GL_LIGHT0);
  const double previous = displaySetLineWidthGL(1.0);
  // Colour and width can change from line to line, and glLineWidth is not allowed between glBegin
  // and glEnd, so each line is a batch of its own. The width from before the loop is put back at
  // the end.
  for (const GridLine &l : lines) {
    glColorRef(l.kind == GridLine::X_AXIS ? s.gridXColor : l.kind == GridLine::Y_AXIS ? s.gridYColor : s.gridColor);
    displaySetLineWidthGL(l.width);
    glBegin(GL_LINES);
    glVertex3d(l.from.x, l.from.y, l.from.z);
    glVertex3d(l.to.x, l.to.y, l.to.z);
    glEnd();
  }
  displaySetLineWidthGL(previous);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
}

void CKeltView::DrawStock() {
  if (scene_.stock == nullptr) return;
  const DocSettings *s = Settings();
  static const DocSettings defaults;
  const DocSettings &st = s ? *s : defaults;
  if (st.stockTransparency != kOpaqueStock) {
    // Transparency is a stipple pattern, not blending, so the triangles need no sorting by depth.
    glEnable(GL_POLYGON_STIPPLE);
    glPolygonStipple(displayStipple(st.stockTransparency));
  }
  glEnable(GL_LIGHTING);
  glColorRef(st.stockColor);
  // The mesh is compiled into a display list and sent again only when it changes. The address
  // alone is not enough, as a mesh can be altered in place; that is what the stamp is for. The
  // colour is set outside the list, so a new stock colour needs no rebuild.
  if (stockList_.key != scene_.stock || stockList_.stamp != scene_.stockStamp || stockList_.list == 0) {
    if (stockList_.list == 0) stockList_.list = glGenLists(1);
    glNewList(stockList_.list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    meshdisplayForEachTriangle(scene_.stock, flatTriangle, nullptr);
    glEnd();
    glEndList();
    stockList_.key = scene_.stock;
    stockList_.stamp = scene_.stockStamp;
  }
  glCallList(stockList_.list);
  glDisable(GL_POLYGON_STIPPLE);
}

// Draws each toolpath from a display list of its own, kept by its position in scene_.toolpaths.
// Lighting is switched off meanwhile so that the move colours come out unchanged, and switched on
// again on both ways out.
void CKeltView::DrawToolpaths() {
  const DocSettings *s = Settings();
  static const DocSettings defaults;
  const ToolpathColors colors = viewToolpathColors(s ? *s : defaults, toolpathThickness_);
  const int key = int(colorsKey(colors));
  glDisable(GL_LIGHTING);
  glDisable(GL_LIGHT0);
  toolpathLists_.resize(scene_.toolpaths.size());
  // The one selected operation with a highlighted Z level draws that level apart.
  if (scene_.toolpaths.size() == 1 && scene_.toolpaths[0] != nullptr && scene_.activeOperation != nullptr &&
      scene_.activeOperation == m_highlightOperation) {
    double levelZ = 0;
    // Drawn directly, without a list, because the highlighted level can change while the toolpath
    // and its colours stay the same.
    clsDrawOperation(scene_.activeOperation, scene_.machine, &colors, scene_.toolpaths[0], &m_highlightLevel,
                     &levelZ);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    return;
  }
  for (size_t i = 0; i < scene_.toolpaths.size(); ++i) {
    const ClsList *list = scene_.toolpaths[i];
    if (list == nullptr) continue;
    CachedList &cache = toolpathLists_[i];
    // The colours are compiled into the list, unlike the stock's, so the stamp combines the
    // toolpath's own stamp with the colour hash. A change of either gives a new value and a
    // rebuild.
    const int stamp = list->stamp ^ key;
    if (cache.key != list || cache.stamp != stamp || cache.list == 0) {
      if (cache.list == 0) cache.list = glGenLists(1);
      glNewList(cache.list, GL_COMPILE);
      clsDraw(&colors, list);
      glEndList();
      cache.key = list;
      cache.stamp = stamp;
    }
    glCallList(cache.list);
  }
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
}

void CKeltView::DrawChuck() {
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glColor3ub(100, 100, 100);
  for (const Mesh *mesh : scene_.chuck) {
    if (mesh == nullptr) continue;
    glBegin(GL_TRIANGLES);
    meshdisplayForEachTriangle(mesh, flatTriangle, nullptr);
    glEnd();
  }
}

void CKeltView::DrawMachineAxes() {
  const MachineDef *machine = scene_.machine;
  const CKeltDoc *doc = Doc();
  // kind serves as the number of rotary axes as well: 1 draws the A axis, 2 draws A and B. Other
  // machines show nothing here.
  if (machine == nullptr || (machine->kind != 1 && machine->kind != 2)) return;
  // White, unless the document has a coordinate system named MCS, whose colour is then used.
  uint8_t rgb[3] = {255, 255, 255};
  if (doc && doc->CoordinateSystems()) {
    const CCsysList &list = *doc->CoordinateSystems();
    for (int i = 0; i < list.GetCount(); ++i)
      if (list.GetName(i) == "MCS") list.GetColor(i, rgb);
  }
  constexpr int kArrowPixels = 60;
  glDisable(GL_LIGHTING);
  glColor3ub(rgb[0], rgb[1], rgb[2]);
  const double previous = displaySetLineWidthGL(2.5);
  const Point3 centres[2] = {machine->rotaryCentreA, machine->rotaryCentreB};
  const Point3 axes[2] = {machine->rotaryAxisA, machine->rotaryAxisB};
  for (int i = 0; i < machine->kind; ++i) {
    displayDrawPoint(centres[i]);
    Point3 strokes[6];
    // If no arrow can be built for this axis, its centre point, already drawn, remains as the only
    // mark.
    if (!viewArrowStrokes(m_viewPort, centres[i], axes[i], kArrowPixels, strokes)) continue;
    glBegin(GL_LINES);
    for (const Point3 &p : strokes) glVertex3d(p.x, p.y, p.z);
    glEnd();
  }
  displaySetLineWidthGL(previous);
  glEnable(GL_LIGHTING);
}

// Draws the highlighted spans and the tool cursor at their model positions. It sets viewport and
// matrices itself, so it works after a full scene as well as over a restored picture.
void CKeltView::DrawOverlayRecords() {
  const auto spans = highlight_.Spans();
  if (spans.empty() && !toolCursor_.Visible()) return;
  glViewport(0, 0, m_viewPort.width, m_viewPort.height);
  SetProjection();
  SetModelView();
  if (!spans.empty()) {
    // Without the depth test, the highlighted moves also show where a solid would cover them.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glColor3ub(255, 255, 255);
    for (const auto &line : spans) {
      glBegin(GL_LINE_STRIP);
      for (const Point3 &p : line) glVertex3d(p.x, p.y, p.z);
      glEnd();
    }
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
  }
  if (toolCursor_.Visible()) {
    // The tool stands over the kept scene: the depth of the restored picture is not kept.
    glClear(GL_DEPTH_BUFFER_BIT);
    DrawTool(toolCursor_.tool, toolCursor_.position, toolCursor_.Axis(), &toolCursor_.placement,
             toolCursor_.orientationCode, toolCursor_.tipOffsetApplied);
  }
}

// toolDisplayMode selects the look: 3 draws nothing, 1 draws unfilled and unlit, 2 draws filled
// through a stipple, and other values draw filled. Mills and drills are drawn as solids from their
// profile, turning tools through the outline and profile functions. The holder follows its own
// setting.
void CKeltView::DrawTool(const ToolRef *tool, const Point3 &position, const Point3 *axis,
                         const DisplayPlacement *placement, int orientationCode, int tipOffsetApplied) {
  const DocSettings *s = Settings();
  static const DocSettings defaults;
  const DocSettings &st = s ? *s : defaults;
  if (st.toolDisplayMode == 3 || tool == nullptr || tool->tool == nullptr) return;
  glEnable(GL_DEPTH_TEST);
  const int fill = st.toolDisplayMode == 1 ? 0 : 1;
  if (fill) {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
  } else {
    glDisable(GL_LIGHTING);
  }
  if (st.toolDisplayMode == 2) {
    glEnable(GL_POLYGON_STIPPLE);
    glPolygonStipple(displayStipple(kToolStippleLevel));
  }
  // kind tells which structure tool->tool points to, so the casts are right only as long as the
  // two agree.
  if (tool->kind == TOOL_KIND_MILL || tool->kind == TOOL_KIND_DRILL) {
    const Trace *profile = tool->kind == TOOL_KIND_MILL ? static_cast<const MillTool *>(tool->tool)->profile
                                                         : static_cast<const DrillTool *>(tool->tool)->profile;
    displayDrawToolSolid(fill, profile, position, axis, placement, st.flutesColor, st.toolColor, 20);
    if (st.toolHolderDisplay != 0 && tool->holder != nullptr && tool->holder->profile != nullptr)
      displayDrawToolSolid(fill, tool->holder->profile, position, axis, placement, st.holderColor, st.holderColor, 20);
  } else if (tool->kind == TOOL_KIND_TURN) {
    displayDrawToolOutline(fill, orientationCode, tool, tipOffsetApplied, position, placement, st.toolColor);
    if (st.toolHolderDisplay != 0)
      displayDrawToolProfile(fill, orientationCode, tool, tipOffsetApplied, position, placement, st.holderColor);
  }
  glDisable(GL_POLYGON_STIPPLE);
  if (toolTip_) {
    glDisable(GL_LIGHTING);
    // The tip mark takes the inverted background colour: a background of 0x402000 gives 0xBFDFFF.
    glColorRef(~st.backgroundColor & 0xFFFFFF);
    displayDrawPoint(position);
  }
  glEnable(GL_LIGHTING);
}

// Draws the visible coordinate systems with their axes laid flat into the view plane at the
// origin. The system named MCS gets shorter, thicker axes and the bold labels. The depth test is
// off, so solids don't hide them.
void CKeltView::DrawCoordinateSystems() {
  const CKeltDoc *doc = Doc();
  if (!doc || !doc->CoordinateSystems()) return;
  const CCsysList &list = *doc->CoordinateSystems();
  const Point3 normal = m_viewPort.GetViewNormal();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  for (int i = 0; i < list.GetCount(); ++i) {
    if (!list.IsVisible(i)) continue;
    const double *f = list.GetFrame(i);
    if (f == nullptr) continue;
    const bool bold = list.GetName(i) == "MCS";
    const double length = PixelLength(bold ? kBoldAxisPixels : kNormalAxisPixels);
    const double gap = PixelLength(kLabelGapPixels);
    uint8_t rgb[3] = {255, 255, 255};
    list.GetColor(i, rgb);
    glColor3ub(rgb[0], rgb[1], rgb[2]);
    const Point3 origin{f[0], f[1], f[2]};
    static const char *const labels[3] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a) {
      const Point3 axis{f[3 + 3 * a], f[4 + 3 * a], f[5 + 3 * a]};
      // The axis as the screen shows it: its part in the view plane.
      const Point3 shown = sub(axis, mul(normal, dot(axis, normal)));
      const double n = std::sqrt(dot(shown, shown));
      if (n < 1e-6) continue;
      Point3 end = add(origin, mul(axis, length));
      end = sub(end, mul(normal, dot(sub(end, origin), normal)));   // into the origin's eye plane
      const double previous = displaySetLineWidthGL(bold ? kBoldAxisWidth : kNormalAxisWidth);
      glBegin(GL_LINES);
      glVertex3d(origin.x, origin.y, origin.z);
      glVertex3d(end.x, end.y, end.z);
      glEnd();
      displaySetLineWidthGL(previous);
      // Dividing by n keeps the label at the same distance from every axis end, however much the
      // axis is foreshortened. With n = 0.6 and a gap of 16, the offset is 0.6 * 16 / 0.6 = 16.
      const Point3 label = add(end, mul(shown, gap / n));
      DrawText(bold ? m_boldFontLists : m_normalFontLists, label, labels[a]);
    }
  }
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
}

// Draws each byte of the text with the display list at listBase plus its value, so X, code 88,
// uses list base + 88. The raster position takes over the current colour, which must be set before
// the call. A negative base means there is no font, and the label is left out.
void CKeltView::DrawText(int listBase, const Point3 &point, const char *text) {
  if (listBase < 0 || text == nullptr) return;
  glRasterPos3d(point.x, point.y, point.z);
  glListBase(GLuint(listBase));
  glCallLists(GLsizei(std::strlen(text)), GL_UNSIGNED_BYTE, text);
}

// Builds 256 bitmap lists each for the normal and the bold font. If a font can't be rendered or no
// lists are free, its base stays as it was and DrawText goes without those labels.
void CKeltView::MakeFonts() {
  for (int bold = 0; bold < 2; ++bold) {
    std::vector<ViewGlyph> glyphs;
    if (!viewRenderGlyphs(viewFontFile(bold != 0), kFontPixels, &glyphs)) continue;
    const GLuint base = glGenLists(256);
    if (base == 0) continue;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (int c = 0; c < 256; ++c) {
      const ViewGlyph &g = glyphs[size_t(c)];
      glNewList(base + GLuint(c), GL_COMPILE);
      // A glyph without bits, such as a space, still moves the raster position by its advance.
      glBitmap(g.width, g.height, g.originX, g.originY, g.advance, 0, g.bits.empty() ? nullptr : g.bits.data());
      glEndList();
    }
    (bold ? m_boldFontLists : m_normalFontLists) = int(base);
  }
}

// Deleting lists needs the context to be current. The bases are set to -1, so DrawText draws no
// labels afterwards and a second call does nothing.
void CKeltView::FreeFonts() {
  for (int *lists : {&m_normalFontLists, &m_boldFontLists}) {
    if (*lists >= 0) glDeleteLists(GLuint(*lists), 256);
    *lists = -1;
  }
}

// ---------------------------------------------------------------------------------------------
// ModelView

void CKeltView::WorldToScreen(const Point3 &p, double *x, double *y) const {
  double u = 0, v = 0;
  m_viewPort.WorldToView(p, &u, &v);
  const CViewPort &vp = m_viewPort;
  *x = vp.xMax > vp.xMin ? (u - vp.xMin) * vp.width / (vp.xMax - vp.xMin) : 0;
  *y = vp.yMax > vp.yMin ? (v - vp.yMin) * vp.height / (vp.yMax - vp.yMin) : 0;
}

void CKeltView::ScreenToView(double x, double y, double *vx, double *vy) const {
  m_viewPort.ScreenToView(x, y, vx, vy);
}

// A view position fixes only two coordinates. The third is settled by moving the point along the
// view normal into the plane through the target: with normal (0, 0, 1), a point at z = 100 and the
// target at z = 0, the point is moved by -100.
void CKeltView::ViewToWorld(double vx, double vy, Point3 *out) const {
  const Point3 p = m_viewPort.ViewToWorld(vx, vy);
  const Point3 n = m_viewPort.GetViewNormal();
  *out = add(p, mul(n, dot(sub(m_viewPort.target, p), n)));
}

// The third coordinate is the distance from the eye along the view normal, negative in front of
// the eye. With the eye at z = 100 and normal (0, 0, 1), a point at z = 20 gets -80.
void CKeltView::WorldToView(const Point3 &p, Point3 *out) const {
  double u = 0, v = 0;
  m_viewPort.WorldToView(p, &u, &v);
  *out = {u, v, dot(sub(p, m_viewPort.eye), m_viewPort.GetViewNormal())};
}

void CKeltView::GetViewDirection(Point3 *out) const { *out = mul(m_viewPort.GetViewNormal(), -1); }

void CKeltView::GetFrame(PlaneFrame *out) const {
  out->origin = m_viewPort.target;
  out->xAxis = m_viewPort.GetViewXAxis();
  out->yAxis = m_viewPort.GetViewYAxis();
  out->zAxis = m_viewPort.GetViewNormal();
}

// ---------------------------------------------------------------------------------------------
// Commands, mouse and snapping

void CKeltView::OnViewCommand(wxCommandEvent &event) {
  // A command that the mouse object does not take is skipped, so that other handlers can still get
  // it.
  if (!mouse_.Command(CommandIdOfWx(event.GetId()))) event.Skip();
}

void CKeltView::OnViewCommandUpdate(wxUpdateUIEvent &event) {
  const int id = CommandIdOfWx(event.GetId());
  event.Enable(true);
  // The front view is a one-shot command: its item can carry a mark, but is kept unchecked.
  if (viewCommandCheckable(id)) event.Check(id == ID_VIEW_FRONT ? false : mouse_.IsChecked(id));
}

// Collects what the toggle rules need to know about the document. hasToolpath asks for an active
// operation with exactly one shown toolpath; a selection of several counts as none.
ToggleContext CKeltView::Toggles() const {
  ToggleContext c;
  if (const CKeltDoc *doc = Doc(); doc && doc->DataBase()) {
    c.hasSurfaces = !doc->DataBase()->m_surfaces.IsEmpty();
    c.hasCurves = !doc->DataBase()->m_curves.IsEmpty();
  }
  c.hasToolpath = scene_.activeOperation != nullptr && scene_.toolpaths.size() == 1 && scene_.toolpaths[0] != nullptr;
  c.hasMainFrame = HasMainFrame();
  return c;
}

// Adds the stock to a toggle context. context->stock points into the caller's optional, so that
// optional must live as long as the context is used. Without a document or a stock, only the
// display state pointer is set.
void CKeltView::AttachStockToggle(ToggleContext *context, std::optional<DocStockToggle> *stock) {
  context->stockDisplayState = &stockDisplayState_;
  CKeltDoc *doc = Doc();
  DocStock *commands = doc ? doc->StockCommands() : nullptr;
  if (commands == nullptr || commands->GetStock() == nullptr) return;
  stock->emplace(commands, doc->Simulation() ? &doc->Simulation()->GridBlocks() : nullptr);
  context->stock = &**stock;
  if (auto *frame = dynamic_cast<CMainFrame *>(wxView::GetFrame()); frame && frame->BrowserBar())
    context->stockTabShown = frame->BrowserBar()->IsStockTabActive();
}

// Returns false if there is no document or the rules refuse the command, and OnToggleCommand then
// skips the event. A hint that stays at -1 means that the other views need not be told.
bool CKeltView::ToggleDisplay(int id) {
  CKeltDoc *doc = Doc();
  if (doc == nullptr) return false;
  int hint = -1;
  ToggleContext context = Toggles();
  std::optional<DocStockToggle> stock;
  AttachStockToggle(&context, &stock);
  if (!viewToggleCommand(id, context, &doc->Settings(), &hint)) return false;
  if (hint >= 0) doc->UpdateViews(hint);
  if (id == ID_VIEW_TOGGLE_GRID && HasMainFrame()) {
    auto *frame = dynamic_cast<CMainFrame *>(wxView::GetFrame());
    if (wxStatusBar *bar = frame->GetStatusBar()) bar->Refresh();
    RequestRedraw();
  }
  return true;
}

void CKeltView::OnToggleCommand(wxCommandEvent &event) {
  if (!ToggleDisplay(CommandIdOfWx(event.GetId()))) event.Skip();
}

void CKeltView::OnToggleUpdate(wxUpdateUIEvent &event) {
  const CKeltDoc *doc = Doc();
  ToggleUpdate u;
  ToggleContext context = Toggles();
  std::optional<DocStockToggle> stock;
  AttachStockToggle(&context, &stock);
  if (doc == nullptr || !viewToggleUpdate(CommandIdOfWx(event.GetId()), context, doc->Settings(), &u)) {
    event.Skip();
    return;
  }
  event.Enable(u.enabled);
  if (u.checkable) event.Check(u.checked);
}

// The first match wins: the cursor of a running view drag, then the snap cursor while a point or
// command input is active, then the cursor of the frame's interactors, which also depends on the
// busy state. Without a main frame the default cursor is used.
int CKeltView::CursorId() const {
  if (mouse_.ViewMode() != -1 && mouse_.CursorId() != -1) return mouse_.CursorId();
  // The snap cursor stays while a point is being picked.
  if (const CViewInteractor *i = ActiveInteractor();
      snapCursor_ != 0 && i && (i->GetKind() == INTERACTOR_POINT_INPUT || i->GetKind() == INTERACTOR_COMMAND))
    return snapCursor_;
  if (auto *frame = dynamic_cast<CMainFrame *>(wxView::GetFrame())) {
    const int id = frame->Interactors().GetCursorId(::IsBusy() != 0);
    return id < 0 ? kDefaultCursor : id;
  }
  return kDefaultCursor;
}

bool CKeltView::HasMainFrame() const { return dynamic_cast<CMainFrame *>(wxView::GetFrame()) != nullptr; }

// The leading :: calls the global function; without it the method would call itself without end.
bool CKeltView::IsBusy() const { return ::IsBusy() != 0; }

CViewInteractor *CKeltView::ActiveInteractor() const {
  CInteractorSlot *slot = CInteractorSlot::Current();
  return slot ? slot->GetActive() : nullptr;
}

const CPlaneGrid *CKeltView::ConstructionPlane() {
  const CKeltDoc *doc = Doc();
  return doc && doc->PlaneManager() ? &doc->PlaneManager()->m_current : nullptr;
}

void CKeltView::RedrawNow() {
  RequestRedraw();
  // Update carries out the pending paint before it returns, where RequestRedraw alone would leave
  // it to the event loop.
  if (canvas_) canvas_->Update();
}

void CKeltView::CaptureMouse() {
  // wx stacks captures and asserts on a release without one, so capture and release both test
  // HasCapture and can be called more than once.
  if (canvas_ && !canvas_->HasCapture()) canvas_->CaptureMouse();
}

void CKeltView::ReleaseMouse() {
  if (canvas_ && canvas_->HasCapture()) canvas_->ReleaseMouse();
}

void CKeltView::StartHoldTimer(int milliseconds) {
  // The timer and its binding are made once and then reused; binding on each start would run
  // OnHoldTimer several times per expiry.
  if (!holdTimer_) {
    holdTimer_ = std::make_unique<wxTimer>(this, kRightHoldTimerId);
    wxEvtHandler::Bind(wxEVT_TIMER, &CKeltView::OnHoldTimer, this, kRightHoldTimerId);
  }
  holdTimer_->StartOnce(milliseconds);
}

void CKeltView::KillHoldTimer() {
  if (holdTimer_) holdTimer_->Stop();
}

void CKeltView::OnHoldTimer(wxTimerEvent &) { mouse_.HoldTimer(); }

void CKeltView::SetSnapCursor(int cursorId) { snapCursor_ = cursorId; }

void CKeltView::ShowCursorPosition(const std::string &text) {
  auto *frame = dynamic_cast<CMainFrame *>(wxView::GetFrame());
  CMainStatusBar *bar = frame ? frame->StatusBar() : nullptr;
  // The pane's position is looked up for each call and checked against the bar's field count, so a
  // bar without the cursor pane is left alone.
  const int pane = StatusPaneIndex(ID_INDICATOR_CURSOR);
  if (bar && pane >= 0 && pane < bar->GetFieldsCount()) bar->SetStatusText(wxString::FromUTF8(text), pane);
}

void CKeltView::ToggleSnapMarker(WindowPoint at) {
  // A white disc of radius 3; drawing it again takes it away.
  ToggleOverlay(discFigure(at, 3, 0xFFFFFF));
}

void CKeltView::RestoreSelectionMode() {
  if (CKeltDoc *doc = Doc(); doc && doc->SelectionManager()) doc->SelectionManager()->RestoreMode();
}

void CKeltView::ZoomBoxBegin(WindowPoint at) {
  zoomBox_ = std::make_unique<CZoomBox>();
  zoomBox_->Begin(this, at.x, at.y);
}

void CKeltView::ZoomBoxDrag(WindowPoint at) {
  if (zoomBox_) zoomBox_->Drag(this, at.x, at.y);
}

void CKeltView::ZoomBoxEnd(WindowPoint at) {
  if (zoomBox_) zoomBox_->End(this, at.x, at.y);
  zoomBox_.reset();
}

// A cancel comes without a mouse position, so the box is ended at the corner it already holds.
void CKeltView::ZoomBoxCancel() {
  if (!zoomBox_) return;
  // Whatever the band shows goes with it.
  zoomBox_->End(this, zoomBox_->m_cornerX, zoomBox_->m_cornerY);
  zoomBox_.reset();
}

// Tells whether a drag should be followed by a redraw: either a stock is present in display state
// 2, or the active operation's first toolpath is visible.
bool CKeltView::RedrawAfterDrag() const {
  const DocSettings *s = Settings();
  const bool toolpathShown = scene_.activeOperation != nullptr && !scene_.toolpaths.empty() &&
                             scene_.toolpaths[0] != nullptr && (s == nullptr || s->hideToolpath == 0);
  return (scene_.stock != nullptr && stockDisplayState_ == 2) || toolpathShown;
}

void CKeltView::ContextMenu(WindowPoint at) {
  CKeltDoc *doc = Doc();
  auto *frame = dynamic_cast<CMainFrame *>(wxView::GetFrame());
  if (doc == nullptr || frame == nullptr || canvas_ == nullptr) return;
  MDataBase *db = doc->DataBase();
  const bool selected = db && (!db->m_selCurves.IsEmpty() || !db->m_selSurfaces.IsEmpty());
  CSelectionMan *selection = doc->SelectionManager();
  const bool recall = doc->Settings().rightMouseButtonRecall != 0;
  // The recall is tried only where the menu would offer the selection modes.
  const bool recalled = !selected && recall && selection && selection->Ui() && selection->Ui()->repeatLastCommand();
  const ContextChoice choice = viewContextChoice(selected, recall, recalled);
  if (choice == CONTEXT_RECALL) return;
  struct Item {
    int id;
    const char *text;
  };
  static const Item edit[] = {{106, "&Move"},  {33078, "&Rotate"}, {33260, "Rotate by &3 Pts"},
                              {33079, "&Scale"}, {33080, "M&irror"}, {0, nullptr},
                              {33022, "Cu&t"},   {107, "&Copy"},    {33023, "&Paste"},
                              {0, nullptr},      {33209, "Pr&operties..."}};
  static const Item select[] = {
      {33031, "&Single"}, {33030, "&Rectangle"}, {33029, "&Polygon"}, {33032, "&All"}, {33033, "&None"}};
  wxMenu menu;
  const auto fill = [&](const Item *items, size_t n) {
    for (size_t k = 0; k < n; ++k) {
      // An id of 0 marks a separator in the tables above.
      if (items[k].id == 0)
        menu.AppendSeparator();
      else
        menu.Append(WxCommandId(items[k].id), wxString::FromUTF8(items[k].text));
    }
  };
  if (choice == CONTEXT_EDIT_MENU)
    fill(edit, std::size(edit));
  else
    fill(select, std::size(select));
  // The menu's commands go to the main window.
  const double scale = canvas_->GetContentScaleFactor();
  // Goes back from device to logical pixels, the reverse of ViewCanvas::OnMouse: 150 at a factor
  // of 1.5 becomes 100. The point is then moved from the canvas to the frame, which shows the
  // menu.
  const wxPoint where = frame->ScreenToClient(canvas_->ClientToScreen(wxPoint(int(at.x / scale), int(at.y / scale))));
  frame->PopupMenu(&menu, where);
}

void CKeltView::DeleteSelection() {
  if (CKeltDoc *doc = Doc(); doc && doc->EditTarget()) doc->EditTarget()->DeleteSelection();
}

namespace {

// What snapping asks of the document: coordinate-system origins, object snap points and the
// shown toolpath's moves.
class DocSnapQueries : public SnapQueries {
public:
  // Borrows everything it is given, the camera by reference. It is made for a single GetSnapPoint
  // call and must not be kept longer.
  DocSnapQueries(CKeltDoc *doc, CViewInteractor *interactor, const CViewPort &camera, const ClsMoveIndex *moves)
      : doc_(doc), interactor_(interactor), camera_(camera), moves_(moves) {}

  bool LastInputPoint(Point3 *out) override {
    // Only an input interactor remembers a last point; for another kind, or for none, the cast
    // gives null and the answer is false.
    const auto *input = dynamic_cast<const CInputInteractor *>(interactor_);
    return input != nullptr && input->GetLastPoint(out);
  }
  bool NearestObjectPoint(int osnapMode, WindowPoint at, const Point3 &, Point3 *out, int *kind) override {
    if (doc_ == nullptr || doc_->DataBase() == nullptr) return false;
    PickResult r{};
    // The model's window points count y from the bottom.
    if (!doc_->DataBase()->PickNearest(osnapMode, PickPoint{at.x, camera_.height - at.y}, &r)) return false;
    *out = r.point;
    *kind = r.kind;
    return true;
  }
  bool NearestToolpathMove(WindowPoint at, Point3 *out) override {
    if (moves_ == nullptr) return false;
    double distance = 0;
    Point3 p{};
    // A distance of 1e300 or more counts as nothing found. Written as a negated comparison, the
    // test also turns down a value that is not a number.
    if (clsMoveIndexFindNearest(moves_, at.x, at.y, &p, &distance) != 0 || !(distance < 1e300)) return false;
    *out = p;
    return true;
  }
  std::vector<Point3> Origins() override {
    std::vector<Point3> origins;
    const CCsysList *list = doc_ ? doc_->CoordinateSystems() : nullptr;
    if (list == nullptr) return origins;
    for (int i = 0; i < list->GetCount(); ++i)
      if (const double *f = list->GetFrame(i)) origins.push_back({f[0], f[1], f[2]});
    return origins;
  }

private:
  CKeltDoc *doc_;
  CViewInteractor *interactor_;
  const CViewPort &camera_;
  const ClsMoveIndex *moves_;
};

// The move index depends on the camera, so it has to be rebuilt after each pan, zoom, turn or
// resize. The comparison is exact and partly byte by byte; a needless difference merely costs a
// rebuild.
bool sameCamera(const CViewPort &a, const CViewPort &b) {
  return a.width == b.width && a.height == b.height && a.xMin == b.xMin && a.xMax == b.xMax && a.yMin == b.yMin &&
         a.yMax == b.yMax && std::memcmp(&a.frame, &b.frame, sizeof a.frame) == 0 &&
         std::memcmp(&a.eye, &b.eye, sizeof a.eye) == 0;
}

}  // namespace

// Gathers the interactor, the frame's snap modes, the construction plane and the toolpath moves,
// and leaves the choice of the point to viewGetSnapPoint. Snapping is allowed only while a point
// or command input is active. It runs for mouse positions, so costly parts are cached.
void CKeltView::GetSnapPoint(WindowPoint at, SnapResult *out) {
  CKeltDoc *doc = Doc();
  static const CPlaneGrid noPlane;
  CPlaneGrid *plane = doc && doc->PlaneManager() ? &doc->PlaneManager()->m_current : nullptr;
  CViewInteractor *interactor = ActiveInteractor();
  SnapRequest request;
  request.allowed = interactor != nullptr && (interactor->GetKind() == INTERACTOR_POINT_INPUT ||
                                              interactor->GetKind() == INTERACTOR_COMMAND);
  if (auto *frame = dynamic_cast<CMainFrame *>(wxView::GetFrame())) {
    request.snapMode = frame->GetSnapMode();
    request.osnapMode = frame->GetOsnapMode();
  }
  // The construction plane takes the grid switch.
  if (plane) plane->m_snap = (request.snapMode & SNAP_GRID) != 0 ? 1 : 0;
  // The shown toolpath's moves, indexed once for the list and the camera.
  const ClsMoveIndex *moves = nullptr;
  const DocSettings *s = Settings();
  const bool toolpathShown = scene_.activeOperation != nullptr && scene_.toolpaths.size() == 1 &&
                             scene_.toolpaths[0] != nullptr && (s == nullptr || s->hideToolpath == 0);
  // The index is used only when snapping is allowed, end point snapping is on and one toolpath is
  // visible. Otherwise moves stays null and NearestToolpathMove finds nothing.
  if (request.allowed && toolpathShown && (request.osnapMode & kOsnapEndPoint)) {
    const ClsList *list = scene_.toolpaths[0];
    if (moveIndex_ == nullptr || moveIndexList_ != list || moveIndexStamp_ != list->stamp ||
        !sameCamera(moveIndexCamera_, m_viewPort)) {
      clsMoveIndexFree(&moveIndex_);
      // The index projects through the host's camera, which is this view's.
      if (clsMoveIndexCreate(list, &moveIndex_) == 0) {
        moveIndexList_ = list;
        moveIndexStamp_ = list->stamp;
        moveIndexCamera_ = m_viewPort;
      }
    }
    moves = moveIndex_;
  }
  DocSnapQueries queries(doc, interactor, m_viewPort, moves);
  viewGetSnapPoint(m_viewPort, plane ? *plane : noPlane, at, request, &queries, out);
}

// Drops everything that refers to operations, tools or toolpaths that may have been freed. The
// remembered list is cleared too, so a new list at the same address is not taken for the indexed
// one. It requests no redraw; that is left to the caller.
void CKeltView::ResetOverlays() {
  toolCursor_.Clear();
  toolCursor_.operation = nullptr;
  highlight_.Clear();
  clsMoveIndexFree(&moveIndex_);
  moveIndexList_ = nullptr;
  feedback_.clear();
}

// ---------------------------------------------------------------------------------------------
// Feedback marks

void CKeltView::AddFeedback(ViewFigure figure) {
  feedback_.push_back(std::move(figure));
  ScheduleOverlayRefresh();
}

// The first mark queues a pass and sets refreshQueued_; further marks before it runs see the flag
// and just join the list. During a paint nothing is queued.
void CKeltView::ScheduleOverlayRefresh() {
  if (painting_ || canvas_ == nullptr || refreshQueued_) return;
  refreshQueued_ = true;
  // A run of marks costs one overlay pass; the canvas drops the call when it goes first.
  ViewCanvas *canvas = canvas_;
  canvas->CallAfter([canvas] {
    // The call holds the canvas, not the view, and asks for the view when it runs, because the
    // view may have been detached by then. The flag is cleared first, so marks added during the
    // refresh can queue another pass.
    if (CKeltView *view = canvas->View()) {
      view->refreshQueued_ = false;
      view->RefreshOverlays();
    }
  });
}

void CKeltView::DrawFeedbackMarker(int colorIndex, const Point3 &point) {
  AddFeedback(discFigure(ToWindow(point), 2, GetFeedbackColor(colorIndex, m_currentColor)));
}

void CKeltView::DrawFeedbackLine(int colorIndex, int penWidth, const Point3 &from, const Point3 &to) {
  // The ends are turned into window pixels right away, so the mark does not follow a later camera
  // change; the next full paint clears it.
  const WindowPoint a = ToWindow(from), b = ToWindow(to);
  AddFeedback(ViewFigure{ViewFigure::POLYLINE, penWidth, int(GetFeedbackColor(colorIndex, m_currentColor)),
                         {a.x, a.y, b.x, b.y}});
}

void CKeltView::DrawFeedbackArc3Points(int colorIndex, int penWidth, const Point3 &a, const Point3 &b,
                                       const Point3 &c) {
  AddStroked(colorIndex, penWidth, a, b, c, cvArc3PointsToPoints);
}

void CKeltView::DrawFeedbackCircle3Points(int colorIndex, int penWidth, const Point3 &a, const Point3 &b,
                                          const Point3 &c) {
  AddStroked(colorIndex, penWidth, a, b, c, cvCircle3PointsToPoints);
}

// Common part of the arc and circle marks: stroke fills the array with points along the curve,
// which then become one polyline in window pixels. If stroking fails or gives no points, no mark
// is added. The array is freed in either case once it has been created.
void CKeltView::AddStroked(int colorIndex, int penWidth, const Point3 &a, const Point3 &b, const Point3 &c,
                           int (*stroke)(double, const Point3 *, const Point3 *, const Point3 *, ElemArray *)) {
  ElemArray *points = nullptr;
  if (arrayCreateElem(int(sizeof(Point3)), 50, 50, &points) != 0) return;
  // The view's pick tolerance is the chord tolerance.
  if (stroke(GetPickTolerance(), &a, &b, &c, points) == 0 && points->count > 0) {
    ViewFigure f{ViewFigure::POLYLINE, penWidth, int(GetFeedbackColor(colorIndex, m_currentColor)), {}};
    const auto *p = static_cast<const Point3 *>(points->data);
    for (int i = 0; i < points->count; ++i) {
      const WindowPoint w = ToWindow(p[i]);
      f.points.push_back(w.x);
      f.points.push_back(w.y);
    }
    AddFeedback(std::move(f));
  }
  arrayFree(points);
}

// Turns the trace into a polyline within the pick tolerance and adds it as a feedback mark, so
// despite the name it reaches the screen with the next overlay pass. A null or empty trace draws
// nothing.
void CKeltView::DrawTraceNow(ColorRef rgb, const Trace *trace) {
  std::vector<Point3> polyline;
  if (trace == nullptr || !viewTracePolyline(trace, GetPickTolerance(), &polyline) || polyline.empty()) return;
  ViewFigure f{ViewFigure::POLYLINE, 1, int(rgb & 0xFFFFFF), {}};
  for (const Point3 &p : polyline) {
    const WindowPoint w = ToWindow(p);
    f.points.push_back(w.x);
    f.points.push_back(w.y);
  }
  if (polyline.size() == 1) {   // a point trace: a dot
    f.points.push_back(f.points[0]);
    f.points.push_back(f.points[1]);
  }
  AddFeedback(std::move(f));
}

void CKeltView::DrawTraceInverseNow(const Trace *trace) {
  const DocSettings *s = Settings();
  static const DocSettings defaults;
  // Inverts the three colour bytes and masks off the top one: a background of 0x000000 gives
  // white, 0xFFFFFF.
  DrawTraceNow(~(s ? s : &defaults)->backgroundColor & 0xFFFFFF, trace);
}

// Erasing adds a second mark in the background colour; the earlier one stays in the list. Marks
// are drawn in the order they were added, so the later one covers it. Scene parts under the line
// are covered as well, until the next full paint.
void CKeltView::EraseTraceNow(const Trace *trace) {
  const DocSettings *s = Settings();
  static const DocSettings defaults;
  DrawTraceNow((s ? s : &defaults)->backgroundColor, trace);
}

void CKeltView::DrawTraceRegionColorNow(const Trace *trace) {
  if (trace == nullptr) return;
  const DocSettings *s = Settings();
  static const DocSettings defaults;
  // The region colour stays the view's current colour after this call, and so reaches later
  // feedback marks and the next DrawScene. A null trace returns before this and leaves the colour
  // alone.
  m_currentColor = (s ? s : &defaults)->regionColor;
  DrawTraceNow(m_currentColor, trace);
}
