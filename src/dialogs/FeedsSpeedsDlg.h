#pragma once
// "Set Feeds/Speeds" (CFeedsSpeedsDlg): the spindle speed and seven feeds per minute, a thin
// dialog over FeedsSpeedsDlgModel that no command opens; only the milling Load Feeds/Speeds page
// shows it. Also the text boxes the feeds windows share (FeedsControls).

#include <map>
#include <string>

#include <wx/dialog.h>

#include "dialogs/FeedsSpeedsDialogs.h"

class wxFlexGridSizer;
class wxTextCtrl;

// Text boxes by control id, read and written in the C locale.
class FeedsControls {
public:
  wxTextCtrl *Edit(int id) const;
  // False at a text that is not a number.
  bool Read(int id, double *value) const;
  void Put(int id, const std::string &text);
  // A row of the grid: caption, text box, arrows (with a spin id) and unit; the boxes are kept by id.
  wxTextCtrl *AddEdit(wxWindow *parent, wxFlexGridSizer *grid, const char *label, int id, int spinId,
                      const char *unit);
  // "Please enter a number." and the focus to the box; false.
  bool Refuse(int id) const;
  std::map<int, wxWindow *> controls;
};

class CFeedsSpeedsDlg : public wxDialog {
public:
  CFeedsSpeedsDlg(wxWindow *parent, MopFeeds *record, int metric);
  FeedsSpeedsDlgModel &Model() { return model_; }
  FeedsControls &Controls() { return controls_; }
  bool ReadControls();
  void UpdateControls();

private:
  void onOk(wxCommandEvent &event);
  MopFeeds *record_;
  FeedsSpeedsDlgModel model_;
  FeedsControls controls_;
};

// The document's procedure over Set Feeds/Speeds: 1 when OK changed the record (it then has a new
// stamp and hint 55 is due), else 0.
int EditFeedsSpeeds(wxWindow *parent, MopFeeds *record, int metric);
