#pragma once
// The seven turning operation sheets. Each is one class over a row of the turning sheet table:
// its pages are thin panels over the page models of TurnSheetPages; Generate or Save store them
// into the records of the manager's request in page order and post that request.

#include <functional>
#include <memory>

#include "app/CutPropertySheet.h"
#include "dialogs/TurnSheetPages.h"

class AppMopSheets;
class CTurnPage;
class CTurnEntryExitPage;

class CTurnParamsSheet : public CCutPropertySheetModeless {
public:
  // tool: the active turning tool (may be null; sheets without a global page ignore it).
  CTurnParamsSheet(const TurnSheetRow &row, const wxString &caption, wxWindow *parent, int startPage,
                   const TurnTool *tool, MopRequest *request, SheetFrame *frame = nullptr);
  ~CTurnParamsSheet() override;

  const TurnSheetRow &Row() const { return row_; }
  // The page models (null before Create).
  TurnSheetPages *Pages() const { return pages_.get(); }
  // The Entry and Exit pages follow the copy's approach type and cut direction.
  void SyncEngRetPages();
  // True while the sheet is going: its pages' models are no longer there.
  bool Closing() const { return closing_; }

protected:
  void AddPages() override;
  void StorePages() override;

private:
  TurnSheetRow row_;
  const TurnTool *tool_;
  std::unique_ptr<TurnSheetPages> pages_;
  CTurnEntryExitPage *entryPage_ = nullptr;
  CTurnEntryExitPage *exitPage_ = nullptr;
  bool closing_ = false;
};

#define SPINDARA_TURN_SHEET(Name, command)                                                                   \
  class Name : public CTurnParamsSheet {                                                                     \
  public:                                                                                                    \
    Name(const wxString &caption, wxWindow *parent, int startPage, const TurnTool *tool, MopRequest *request) \
        : CTurnParamsSheet(*TurnSheetRowOf(command), caption, parent, startPage, tool, request) {}           \
  };
SPINDARA_TURN_SHEET(CTurnRoughParamsSheet, TURN_CMD_ROUGH)
SPINDARA_TURN_SHEET(CTurnFinishParamsSheet, TURN_CMD_FINISH)
SPINDARA_TURN_SHEET(CTurnGrooveParamsSheet, TURN_CMD_GROOVE_ROUGH)
SPINDARA_TURN_SHEET(CTurnGrooveFinishParamsSheet, TURN_CMD_GROOVE_FINISH)
SPINDARA_TURN_SHEET(CTurnFollowCurveParamsSheet, TURN_CMD_FOLLOW_CURVE)
#undef SPINDARA_TURN_SHEET

class CTurnThreadParamsSheet : public CTurnParamsSheet {
public:
  CTurnThreadParamsSheet(const wxString &caption, wxWindow *parent, int startPage, MopRequest *request)
      : CTurnParamsSheet(*TurnSheetRowOf(TURN_CMD_THREAD), caption, parent, startPage, nullptr, request) {}
};
class CTurnPartOffParamsSheet : public CTurnParamsSheet {
public:
  CTurnPartOffParamsSheet(const wxString &caption, wxWindow *parent, int startPage, MopRequest *request)
      : CTurnParamsSheet(*TurnSheetRowOf(TURN_CMD_PART_OFF), caption, parent, startPage, nullptr, request) {}
};

// The sheet of a turning command for a request, made with new and not yet opened; null for
// another command.
CTurnParamsSheet *TurnParamsSheetFor(const char *caption, MopRequest *request, const TurnTool *tool,
                                     SheetFrame *frame = nullptr);
// Registers the seven turning sheets by command; the active tool comes from toolOf (may be empty:
// no tool).
void RegisterTurnSheets(AppMopSheets *sheets, std::function<const TurnTool *()> toolOf = {});
