#pragma once
// The lathe set-up pages in windows: the Turning Machine Setup page in a modeless pick sheet, the
// Set Machining Coordinate Sytem page in the modeless sheets of Set MCS and Set Turning Machine
// Zero, and the windows of the two older pages that no command opens.

#include <functional>
#include <memory>

#include "app/CutPropertySheet.h"
#include "app/ParamPage.h"
#include "dialogs/TurnSetupPages.h"

class AppMopSheets;
class CKeltDoc;

// What the pages reach of the document.
struct TurnSetupDocument {
  std::function<MachineDef *()> machine;
  std::function<TurnMcsInputs()> mcsInputs;   // the frame comes from the opening sheet
  TurnMcsTarget *mcs = nullptr;
  std::function<void(int)> updateViews;
  std::function<void(int)> message;            // a message by its string id
};

class CTurnMachineSetupPage : public CParamPage {
public:
  CTurnMachineSetupPage(MachineDef *machine, std::function<void(int)> updateViews, std::function<void(int)> message);
  bool OnInitPage() override;
  void OnOK() override;
  void OnCancel() override;
  TurnMachineSetup &Logic() { return logic_; }

private:
  TurnMachineSetup logic_;
  std::function<void(int)> updateViews_, message_;
};

class CTurnSetMCSDlgPage : public CParamPage {
public:
  explicit CTurnSetMCSDlgPage(std::unique_ptr<TurnSetMCS> logic);
  // A box or side choice shows the new Z in the edit.
  bool OnInitPage() override;
  void OnCancel() override;
  // A picked Z is taken when the sheet comes back.
  void OnSheetRestored() override;
  TurnSetMCS &Logic() { return *logic_; }

private:
  std::unique_ptr<TurnSetMCS> logic_;
};

// The modeless sheet of Set MCS and Set Turning Machine Zero: Generate only, the one page.
class CTurnMcsSheet : public CCutPropertySheetModeless {
public:
  CTurnMcsSheet(const wxString &caption, MopRequest *request, int helpId, const TurnMcsInputs &inputs,
                TurnMcsTarget *target, SheetFrame *frame = nullptr);
  CTurnSetMCSDlgPage *Page() const { return page_; }

protected:
  void AddPages() override;

private:
  int helpId_;
  TurnMcsInputs inputs_;
  TurnMcsTarget *target_;
  CTurnSetMCSDlgPage *page_ = nullptr;
};

// The milling Machine Setup page and the earlier Set MCS page (no command opens them).
class CMachineSetupPage : public CParamPage {
public:
  explicit CMachineSetupPage(std::unique_ptr<MachineSetup> logic);
  bool TransferDataFromWindow() override;

private:
  std::unique_ptr<MachineSetup> logic_;
};
CParamPage *MakeSetTurnMCSPage();

// Opens the Turning Machine Setup sheet (modeless, no Apply): 0, or -2 when it cannot open.
int OpenTurnMachineSetupSheet(const char *caption, int helpId, const TurnSetupDocument &doc,
                              SheetFrame *frame = nullptr);

// Registers the coordinate-system sheets of Set MCS and Set Turning Machine Zero and the machine
// set-up sheet with the document's sheets.
void RegisterTurnSetupSheets(AppMopSheets *sheets, CKeltDoc *doc);
