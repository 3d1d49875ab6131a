/*
 * Connects a tree model to a wx tree control and to the document's view list. Hints, menu picks,
 * keys and double-clicks are handed to the virtual methods of the derived page, and a true result
 * leads to Sync, which brings the control up to date with the model. Create has to run before
 * input can arrive, since it makes the control and binds the handlers that the destructor unbinds.
 */
#include "app/BrowserTreePage.h"

#include <wx/imaglist.h>
#include <wx/menu.h>

#include "app/CommandRouting.h"
#include "app/KeltView.h"
#include "app/keltDoc1.h"
#include "host/host.h"

namespace {

// Placeholder pictures: a coloured square per image, shades by index.
wxImageList *MakeImages(int count) {
  auto *list = new wxImageList(16, 16, true, count);
  for (int i = 0; i < count; ++i) {
    wxImage image(16, 16);
    image.SetRGB(wxRect(0, 0, 16, 16), 255, 255, 255);
    // Image 5 gets the colour 45, 165, 235. The remainders keep each channel below 255, so a
    // square never matches the white mask that makes the border transparent.
    image.SetRGB(wxRect(3, 3, 10, 10), static_cast<unsigned char>(40 + (i * 37) % 180),
                 static_cast<unsigned char>(60 + (i * 53) % 160), static_cast<unsigned char>(90 + (i * 29) % 150));
    image.SetMaskColour(255, 255, 255);
    list->Add(wxBitmap(image));
  }
  return list;
}

}  // namespace

// The hint lives on the stack, so a receiver must not keep its address after the call. With
// fromPage false the sender is null and no view can take the hint for its own.
void browserSendHint(CKeltDoc *doc, wxView *page, int hint, void *payload, bool fromPage) {
  ViewHint h(hint, payload);
  doc->UpdateAllViews(fromPage ? page : nullptr, &h);
}

CBrowserTreePage::CBrowserTreePage(CKeltDoc *doc, TreeDragDropModel *model) : CTreeViewDragDrop(model), doc_(doc) {
  SetDocument(doc);
  doc->AddView(this);
}

void CBrowserTreePage::Create(wxWindow *parent, long treeStyle, int imageCount) {
  wxGenericTreeCtrl *tree = CreateTree(parent, treeStyle | wxTR_HIDE_ROOT);
  images_.reset(MakeImages(imageCount));
  tree->SetImageList(images_.get());
  tree->Bind(wxEVT_LEFT_DCLICK, &CBrowserTreePage::OnDoubleClick, this);
  tree->Bind(wxEVT_RIGHT_DOWN, &CBrowserTreePage::OnRightDown, this);
  // Picks from the tree's pop-up menu reach the control and OnMenu; commands routed to the view
  // itself reach OnViewCommand.
  tree->Bind(wxEVT_MENU, &CBrowserTreePage::OnMenu, this);
  tree->Bind(wxEVT_TREE_ITEM_EXPANDING, &CBrowserTreePage::OnExpanding, this);
  tree->Bind(wxEVT_TREE_ITEM_COLLAPSING, &CBrowserTreePage::OnExpanding, this);
  Bind(wxEVT_MENU, &CBrowserTreePage::OnViewCommand, this);
}

CBrowserTreePage::~CBrowserTreePage() {
  if (wxGenericTreeCtrl *tree = Tree()) {
    tree->Unbind(wxEVT_LEFT_DCLICK, &CBrowserTreePage::OnDoubleClick, this);
    tree->Unbind(wxEVT_RIGHT_DOWN, &CBrowserTreePage::OnRightDown, this);
    tree->Unbind(wxEVT_MENU, &CBrowserTreePage::OnMenu, this);
    tree->Unbind(wxEVT_TREE_ITEM_EXPANDING, &CBrowserTreePage::OnExpanding, this);
    tree->Unbind(wxEVT_TREE_ITEM_COLLAPSING, &CBrowserTreePage::OnExpanding, this);
    // The control does not own this list, so it must let go of it before images_ frees it.
    tree->SetImageList(nullptr);
  }
  // Leaves the document's views without closing the document (a page is no main view).
  if (wxDocument *doc = GetDocument()) doc->GetViews().DeleteObject(this);
  // With the document cleared, the wxView destructor does not call RemoveView, which could close a
  // document left without views.
  SetDocument(nullptr);
}

bool CBrowserTreePage::IgnoresPresses() const { return ::IsBusy() != 0; }

void CBrowserTreePage::OnUpdate(wxView *sender, wxObject *hint) {
  const auto *h = dynamic_cast<const ViewHint *>(hint);
  if (!h || !Tree()) return;
  // The control is refilled only for the hints the tree answers.
  if (Update(h->Hint(), h->Data(), sender == this)) Sync();
}

// Global commands are tried first and need no focus; the tree's own need it, so that a shared id
// such as cut is not taken from another window. A matching id counts as handled even if RunCommand
// returns false.
void CBrowserTreePage::OnViewCommand(wxCommandEvent &event) {
  for (int id : GlobalCommands())
    if (event.GetId() == WxCommandId(id)) {
      if (RunCommand(id)) Sync();
      return;
    }
  if (HasTreeFocus()) {
    for (int id : Commands())
      if (event.GetId() == WxCommandId(id)) {
        if (RunCommand(id)) Sync();
        return;
      }
  }
  event.Skip();
}

void CBrowserTreePage::OnDoubleClick(wxMouseEvent &event) {
  int flags = 0;
  const wxTreeItemId id = Tree()->HitTest(event.GetPosition(), flags);
  // A double-click the model does not take goes on to the control's default handling.
  if (!DoubleClick(HandleOf(id))) event.Skip();
  else Sync();
}

void CBrowserTreePage::OnRightDown(wxMouseEvent &event) {
  // The event is not skipped, here or below, so the control's own right-press handling does not
  // run.
  if (::IsBusy()) return;
  PopupMenu(Menu(), event.GetPosition());
}

void CBrowserTreePage::PopupMenu(const std::vector<TreeMenuEntry> &entries, const wxPoint &at) {
  if (entries.empty() || !Tree()) return;
  wxMenu menu;
  for (const TreeMenuEntry &e : entries) {
    if (e.id == 0) menu.AppendSeparator();
    else menu.Append(WxCommandId(e.id), wxString::FromUTF8(e.label));
  }
  // Blocks until the menu closes, which is why a local wxMenu is enough.
  Tree()->PopupMenu(&menu, at);
}

void CBrowserTreePage::OnMenu(wxCommandEvent &event) {
  // The tree's own commands; the others go on to the frame.
  for (int id : Commands())
    if (event.GetId() == WxCommandId(id)) {
      if (RunCommand(id)) Sync();
      return;
    }
  event.Skip();
}

bool CBrowserTreePage::OnTreeKey(int code) {
  if (code != WXK_DELETE) return false;
  if (RunCommand(GEOM_CMD_CUT)) Sync();
  // Delete is consumed even when the cut did nothing, so the control never sees it.
  return true;
}

void CBrowserTreePage::OnExpanding(wxTreeEvent &event) {
  // One handler serves both events, and the event type tells the direction; Skip then lets the
  // control carry on.
  OnExpandChange(HandleOf(event.GetItem()), event.GetEventType() == wxEVT_TREE_ITEM_EXPANDING);
  event.Skip();
}
