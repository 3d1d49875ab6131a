#pragma once
// The document's OpenGL view. Until the scene is drawn here it clears to the document's
// background colour.

#include <wx/docview.h>
#include <wx/glcanvas.h>

class CKeltView;

class ViewCanvas : public wxGLCanvas {
public:
  ViewCanvas(wxWindow *parent, CKeltView *view);
  ~ViewCanvas() override;
  void Detach() { view_ = nullptr; }

private:
  void OnPaint(wxPaintEvent &event);
  void OnSize(wxSizeEvent &event);

  CKeltView *view_;
  wxGLContext *context_ = nullptr;
};

class CKeltView : public wxView {
public:
  CKeltView() = default;
  bool OnCreate(wxDocument *doc, long flags) override;
  void OnDraw(wxDC *) override {}
  void OnUpdate(wxView *sender, wxObject *hint) override;
  bool OnClose(bool deleteWindow) override;

  // The background as OpenGL takes it, each byte over 255.
  void BackgroundRGB(float rgb[3]) const;

private:
  ViewCanvas *canvas_ = nullptr;

  wxDECLARE_DYNAMIC_CLASS(CKeltView);
};
