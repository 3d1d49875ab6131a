/*
 * Turns a command id into a sheet on screen: the factory registered for the command makes it, the
 * list holds it, and its status goes back to the caller. Registration has to come first, since an
 * id without a factory is refused. Modal sheets and the methods pop-up leave no state here.
 */
#include "app/SheetService.h"

#include "app/CommandRouting.h"
#include "core/status.h"
#include "dialogs/PostDialogsDlg.h"
#include "managers/mopman.h"

#include <memory>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/window.h>

int AppMopSheets::OpenModeless(const char *caption, MopRequest *request) {
  if (request == nullptr) return ST_BAD_ARGS;
  auto it = factories_.find(request->commandId);
  // An empty function stored under the id counts as no factory, as calling it would throw.
  if (it == factories_.end() || !it->second) return ST_BAD_ARGS;
  CCutPropertySheetModeless *sheet = it->second(caption != nullptr ? caption : "", request);
  if (sheet == nullptr) return ST_NO_MEMORY;
  sheets_.Add(sheet);
  // A sheet that cannot open deletes itself (now or when idle); it leaves the list at once.
  const int status = sheet->Open();
  // The sheet may already be deleted here, so the pointer serves as a key and must not be
  // dereferenced.
  if (status != 0) sheets_.Remove(sheet);
  return status;
}

int AppMopSheets::OpenCoordSystemSheet(const char *caption, int /*helpId*/, MopRequest *request,
                                       const PlaneFrame &frame) {
  // Stored before the open because the factory reads it through CoordSystemFrame while making the
  // sheet.
  coordFrame_ = frame;
  return OpenModeless(caption, request);
}

int AppMopSheets::RunModal(int commandId, const char *caption, int helpId, MopModalPages *pages) {
  if (commandId == CMD_REVERSE_POST && pages != nullptr) return RunRevPostSheet(caption, helpId, pages);
  return MOP_SHEET_CANCEL;
}

// The caller owns the returned menu; null items give an empty one.
wxMenu *AppMopSheets::MethodsPopup(const MopMenuItem *items, int count) {
  auto *menu = new wxMenu;
  for (int i = 0; items && i < count; ++i) {
    if (items[i].commandId == 0) {
      menu->AppendSeparator();
    } else {
      menu->Append(WxCommandId(items[i].commandId), wxString::FromUTF8(items[i].text ? items[i].text : ""));
    }
  }
  return menu;
}

void AppMopSheets::ShowMethodsMenu(int /*menuId*/, const MopMenuItem *items, int count) {
  wxWindow *top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  if (!top || count <= 0) return;
  // PopupMenu returns after the menu has closed, so freeing it at the end of this scope is soon
  // enough.
  std::unique_ptr<wxMenu> menu(MethodsPopup(items, count));
  top->PopupMenu(menu.get());
}
