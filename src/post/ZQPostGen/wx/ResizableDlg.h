#pragma once
// A dialog whose registered children follow the attach rules while it changes size.

#include "post/ZQPostGen/AttachLayout.h"

#include <wx/dialog.h>

// The attach engine bound to the children of one window.
class CWndAttachLayout : public CAttachLayout {
 public:
  explicit CWndAttachLayout(wxWindow *parent) : parent_(parent) {}
  int AttachPairs(int32_t id, const int32_t *pairs, int count) override;
  int Resolve() override;
  int Layout(int32_t width, int32_t height) override;

 protected:
  AttachRect ChildRect(int32_t id) const;
  wxWindow *parent_;
};

class CResizableDlg : public wxDialog, public CWndAttachLayout {
 public:
  CResizableDlg() : CWndAttachLayout(this) {}
  // Tracking limits; 0 leaves that limit to the system.
  void SetTrackingLimits(int minWidth, int minHeight, int maxWidth, int maxHeight);

 protected:
  void OnSize(wxSizeEvent &event);
  wxDECLARE_EVENT_TABLE();
};
