#pragma once
// The Select Holes sheet: a pick sheet with one page over SelectByGeomModel. Its two pick buttons
// hide the sheet and take the radius of a curve picked in a view as a bound; OK selects the
// matching curves, tells the views and keeps the settings in the selection target.

#include <functional>
#include <map>
#include <string>

#include "app/ChildPropertyPage.h"
#include "app/SheetPageEvents.h"
#include "dialogs/SelectByGeomModel.h"
#include "model/CSelectionMan.h"

class CDialogCurvePicker;
class CKeltDoc;
class CPickPropertySheet;
class SheetFrame;

// What the page works on.
struct SelectHolesContext {
  CSelectionMan *selection = nullptr;
  MDataBase *db = nullptr;
  int unitMode = UNIT_MODE_MM;
  std::function<PlaneFrame()> machiningFrame;   // the current machining coordinate system
  std::function<void(int, void *)> updateViews;   // the document's hint to its views
};

class CSelectByGeomPage : public CPropertyPage, public PageControls, public SheetPageEvents {
public:
  explicit CSelectByGeomPage(SelectHolesContext context);
  ~CSelectByGeomPage() override;

  SelectByGeomModel &Model() { return model_; }
  wxWindow *Control(const std::string &name) const;
  bool PickPending(bool maximum) const { return (maximum ? maxPicker_ : minPicker_) != nullptr; }

  bool OnInitPage() override;
  bool TransferDataToWindow() override;
  // Both edits into the members; a text that cannot be read shows its message and keeps the
  // member (false).
  bool TransferDataFromWindow() override;
  // Selects the matching curves and keeps the settings.
  void OnOK() override;
  void OnSheetRestored() override;

  void SetChecked(const char *control, bool checked) override;
  void EnableControl(const char *control, bool enabled) override;
  void SetModified() override;

private:
  void onPick(bool maximum);
  void onSpin(bool maximum, bool up);
  void update();

  SelectHolesContext context_;
  SelectByGeomModel model_;
  std::map<std::string, wxWindow *> controls_;
  CDialogCurvePicker *minPicker_ = nullptr;
  CDialogCurvePicker *maxPicker_ = nullptr;
};

// Opens the Select Holes sheet (caption, help id, no Apply button) modeless; null when it cannot
// open.
CPickPropertySheet *OpenSelectHolesSheet(const SelectHolesContext &context, const wxString &caption, int helpId,
                                         SheetFrame *frame = nullptr);

// The selection target's window side in the program: Select Holes opens its sheet on the
// document.
class AppSelectionUi : public SelectionUi {
public:
  explicit AppSelectionUi(CKeltDoc *doc) : doc_(doc) {}
  void openSelectHoles(int captionId, int helpId) override;
  SelectHolesContext Context() const;

private:
  CKeltDoc *doc_;
};
