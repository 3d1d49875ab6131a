#pragma once
// The hole-making sheets: drilling, tapping, boring and reverse boring, one class over a row of
// the sheet table. A sheet shows the method's cycle page, the engage/retract page and, unless it
// serves the lathe spindle (turning), the hole-sort page; Generate stores the pages into the
// records the request points to, with the cycle kind of the row.

#include "app/CutPropertySheet.h"
#include "dialogs/HoleParamsPages.h"

class AppMopSheets;
class CParamPage;

class CHoleParamsSheet : public CCutPropertySheetModeless {
public:
  // turning: 1 for the turn-drilling commands (two pages, the lathe's cycle kind); topZ: the
  // highest z of the first selected region, the base of a picked depth.
  CHoleParamsSheet(HoleMethod method, const wxString &caption, wxWindow *parent, int startPage, MopRequest *request,
                   int turning, double topZ, SheetFrame *frame = nullptr);

  HoleMethod Method() const { return method_; }
  int Turning() const { return turning_; }
  double TopZ() const { return topZ_; }
  // The pages (null before Create; the sort page stays null when turning).
  CParamPage *CyclePage() const { return cyclePage_; }
  CParamPage *EngRetPage() const { return engRetPage_; }
  CParamPage *SortPage() const { return sortPage_; }

protected:
  void AddPages() override;
  void StorePages() override;

private:
  HoleMethod method_;
  int turning_;
  double topZ_;
  CParamPage *cyclePage_ = nullptr;
  CParamPage *engRetPage_ = nullptr;
  CParamPage *sortPage_ = nullptr;
};

class CDrillParamsSheet : public CHoleParamsSheet {
public:
  CDrillParamsSheet(const wxString &caption, wxWindow *parent, int startPage, MopRequest *request, int turning,
                    double topZ)
      : CHoleParamsSheet(HoleMethod::Drill, caption, parent, startPage, request, turning, topZ) {}
};
class CTapParamsSheet : public CHoleParamsSheet {
public:
  CTapParamsSheet(const wxString &caption, wxWindow *parent, int startPage, MopRequest *request, int turning,
                  double topZ)
      : CHoleParamsSheet(HoleMethod::Tap, caption, parent, startPage, request, turning, topZ) {}
};
class CBoreParamsSheet : public CHoleParamsSheet {
public:
  CBoreParamsSheet(const wxString &caption, wxWindow *parent, int startPage, MopRequest *request, int turning,
                   double topZ)
      : CHoleParamsSheet(HoleMethod::Bore, caption, parent, startPage, request, turning, topZ) {}
};
class CRBoreParamsSheet : public CHoleParamsSheet {
public:
  CRBoreParamsSheet(const wxString &caption, wxWindow *parent, int startPage, MopRequest *request, int turning,
                    double topZ)
      : CHoleParamsSheet(HoleMethod::ReverseBore, caption, parent, startPage, request, turning, topZ) {}
};

// The sheet of a hole-making command (milling or turn drilling) for a request, made with new and
// not yet opened; null for another command, or when the request's first region gives no top Z.
CHoleParamsSheet *HoleParamsSheetFor(const char *caption, MopRequest *request, SheetFrame *frame = nullptr);
// Registers the eight hole-making commands' sheets.
void RegisterHoleSheets(AppMopSheets *sheets);
