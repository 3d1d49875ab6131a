#pragma once
// The operation managers' sheets in the program: a modeless sheet is made by the factory that
// its command registered, opened, and kept in one list so that a manager can withdraw the sheet
// of a request it is about to free. The managers see only MopSheets.

#include <functional>
#include <map>

#include "app/CutPropertySheet.h"
#include "managers/MopServices.h"

class wxMenu;

class AppMopSheets : public MopSheets {
public:
  // Makes (with new, not yet opened) the sheet of a command for a request.
  using Factory = std::function<CCutPropertySheetModeless *(const char *caption, MopRequest *request)>;

  // The sheet of a command; a later registration replaces an earlier one.
  void Register(int commandId, Factory factory) { factories_[commandId] = std::move(factory); }
  // 0 when the sheet is open; -2 without a request or a sheet for its command, -7 when its
  // copy of the request could not be made. The caller shows a failure.
  int OpenModeless(const char *caption, MopRequest *request) override;
  // Withdraws the open sheets of the request: nothing stored, nothing posted.
  void CloseModeless(MopRequest *request) override { sheets_.Withdraw(request); }
  const ModelessSheetList &Sheets() const { return sheets_; }

  // The coordinate-system sheets of Set MCS and Set Turning Machine Zero open through the
  // factory their command registered; the factory reads the frame to show from here.
  int OpenCoordSystemSheet(const char *caption, int helpId, MopRequest *request, const PlaneFrame &frame) override;
  const PlaneFrame &CoordSystemFrame() const { return coordFrame_; }
  // The turning machine set-up sheet opens through the opener set here (-2 without one).
  using MachineSetupOpener = std::function<int(const char *caption, int helpId)>;
  void SetMachineSetupOpener(MachineSetupOpener opener) { machineSetup_ = std::move(opener); }
  int OpenTurningMachineSetup(const char *caption, int helpId) override {
    return machineSetup_ ? machineSetup_(caption, helpId) : -2;
  }
  // The modal sheets of the operation manager this program has: Reverse Post (its parameter
  // page); the others answer Cancel.
  int RunModal(int commandId, const char *caption, int helpId, MopModalPages *pages) override;
  // The methods menu as a pop-up at the cursor over the top window; the chosen item goes to the
  // frame as a menu command.
  void ShowMethodsMenu(int menuId, const MopMenuItem *items, int count) override;
  // The pop-up's items: a separator for id 0, the others under their wx ids.
  static wxMenu *MethodsPopup(const MopMenuItem *items, int count);

private:
  PlaneFrame coordFrame_{};
  MachineSetupOpener machineSetup_;
  std::map<int, Factory> factories_;
  ModelessSheetList sheets_;
};
