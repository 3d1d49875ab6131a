/*
 * Connects the attach rules of the layout engine to real child windows. AttachPairs and Resolve
 * read the children's present rectangles into the engine, and Layout writes the computed ones
 * back. Resolve has to run after the attachments are registered; from then on each size event of
 * the dialog calls Layout with the new client size.
 */
#include "post/ZQPostGen/wx/ResizableDlg.h"

AttachRect CWndAttachLayout::ChildRect(int32_t id) const {
  wxWindow *child = parent_ ? parent_->FindWindow(id) : nullptr;
  if (!child) return {};
  const wxRect r = child->GetRect();  // in the parent's client coordinates
  // Right and bottom lie one past the last pixel: left 10 and width 50 give right 60, and Layout
  // gets 50 back by subtraction. wxRect's GetRight would give 59.
  return {r.GetLeft(), r.GetTop(), r.GetLeft() + r.GetWidth(), r.GetTop() + r.GetHeight()};
}

int CWndAttachLayout::AttachPairs(int32_t id, const int32_t *pairs, int count) {
  SetItemRect(id, ChildRect(id));
  return CAttachLayout::AttachPairs(id, pairs, count);
}

int CWndAttachLayout::Resolve() {
  if (!parent_) return 0;
  const wxSize client = parent_->GetClientSize();
  SetLayoutSize(client.GetWidth(), client.GetHeight());
  // References that are not registered themselves never move.
  const size_t n = items_.size();
  for (size_t i = 0; i < n; ++i) {
    for (int edge = 0; edge < 4; ++edge) {
      const int32_t ref = items_[i].refId[edge];
      if (ref != 0 && Find(ref) < 0 && parent_->FindWindow(ref)) SetItemRect(ref, ChildRect(ref));
    }
  }
  return CAttachLayout::Resolve();
}

int CWndAttachLayout::Layout(int32_t width, int32_t height) {
  if (CAttachLayout::Layout(width, height) != 1) return 0;
  if (!parent_) return 1;
  parent_->Freeze();
  for (const LayoutItem &item : items_) {
    wxWindow *child = parent_->FindWindow(item.id);
    if (!child) continue;
    const wxRect want(item.rect.left, item.rect.top, item.rect.right - item.rect.left,
                      item.rect.bottom - item.rect.top);
    // Children already in place are not resized, which spares them needless size events.
    if (child->GetRect() != want) child->SetSize(want);
  }
  parent_->Thaw();
  return 1;
}

wxBEGIN_EVENT_TABLE(CResizableDlg, wxDialog)
  EVT_SIZE(CResizableDlg::OnSize)
wxEND_EVENT_TABLE()

void CResizableDlg::SetTrackingLimits(int minWidth, int minHeight, int maxWidth, int maxHeight) {
  const wxSize now = GetMinSize();
  SetMinSize(wxSize(minWidth > 0 ? minWidth : now.GetWidth(), minHeight > 0 ? minHeight : now.GetHeight()));
  // -1 leaves one direction unlimited; with both maxima 0 an earlier maximum stays in force.
  if (maxWidth > 0 || maxHeight > 0) SetMaxSize(wxSize(maxWidth > 0 ? maxWidth : -1, maxHeight > 0 ? maxHeight : -1));
}

void CResizableDlg::OnSize(wxSizeEvent &event) {
  const wxSize client = GetClientSize();
  // The qualifier is needed because wxDialog has a Layout of its own and the plain name would be
  // ambiguous.
  CWndAttachLayout::Layout(client.GetWidth(), client.GetHeight());
  event.Skip();
}
