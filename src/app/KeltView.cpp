#include "app/KeltView.h"

#include "app/MainFrame.h"
#include "app/keltDoc1.h"

#include <GL/gl.h>

#include <wx/dcclient.h>
#include <wx/sizer.h>

wxIMPLEMENT_DYNAMIC_CLASS(CKeltView, wxView);

namespace {
const int kGLAttributes[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, WX_GL_DEPTH_SIZE, 16, 0};
}  // namespace

ViewCanvas::ViewCanvas(wxWindow *parent, CKeltView *view)
    : wxGLCanvas(parent, wxID_ANY, kGLAttributes, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE),
      view_(view) {
  Bind(wxEVT_PAINT, &ViewCanvas::OnPaint, this);
  Bind(wxEVT_SIZE, &ViewCanvas::OnSize, this);
}

ViewCanvas::~ViewCanvas() { delete context_; }

void ViewCanvas::OnSize(wxSizeEvent &event) {
  Refresh(false);
  event.Skip();
}

void ViewCanvas::OnPaint(wxPaintEvent &) {
  wxPaintDC dc(this);
  if (!IsShownOnScreen()) return;
  if (!context_) context_ = new wxGLContext(this);
  if (!context_->IsOK() || !SetCurrent(*context_)) return;
  const wxSize size = GetClientSize() * GetContentScaleFactor();
  glViewport(0, 0, size.x, size.y);
  float rgb[3] = {0, 0, 0};
  if (view_) view_->BackgroundRGB(rgb);
  glClearColor(rgb[0], rgb[1], rgb[2], 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glFlush();
  SwapBuffers();
}

bool CKeltView::OnCreate(wxDocument *doc, long flags) {
  if (!wxView::OnCreate(doc, flags)) return false;
  wxWindow *frame = GetDocumentManager() ? wxTheApp->GetTopWindow() : nullptr;
  if (!frame) return false;
  canvas_ = new ViewCanvas(frame, this);
  SetFrame(frame);
  if (auto *main = dynamic_cast<CMainFrame *>(frame)) {
    main->SetViewWindow(canvas_);   // between the frame's docked bars
  } else {
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(canvas_, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Layout();
  }
  Activate(true);
  return true;
}

void CKeltView::OnUpdate(wxView *, wxObject *) {
  if (canvas_) canvas_->Refresh(false);
}

bool CKeltView::OnClose(bool deleteWindow) {
  if (!wxView::OnClose(deleteWindow)) return false;
  if (canvas_) canvas_->Detach();
  Activate(false);
  return true;
}

void CKeltView::BackgroundRGB(float rgb[3]) const {
  const auto *doc = dynamic_cast<const CKeltDoc *>(GetDocument());
  const unsigned c = doc ? doc->Settings().backgroundColor : 0u;
  rgb[0] = float(c & 0xFF) / 255.0f;
  rgb[1] = float((c >> 8) & 0xFF) / 255.0f;
  rgb[2] = float((c >> 16) & 0xFF) / 255.0f;
}
