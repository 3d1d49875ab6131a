#pragma once
// The turning "Load Feeds/Speeds" page: a thin page over TurnLoadFeedsModel in a modal sheet.
// "Copy Computed Values" writes into the record at once and hands it on (the document restamps a
// changed record and opens Set Turning Feeds/Speeds on it); OK writes spindle and surface speed.

#include <functional>
#include <map>

#include "app/ChildPropertyPage.h"
#include "dialogs/FeedsSpeedsDialogs.h"

class wxSpinEvent;

enum : int {
  LOAD_FEEDS_ID_TYPE = 1091,
  LOAD_FEEDS_ID_STOCK = 1090,
  LOAD_FEEDS_ID_TOOL = 1089,
  LOAD_FEEDS_ID_DIAMETER = 2140,
  LOAD_FEEDS_ID_SURFACE_SPEED = 1093,
  LOAD_FEEDS_ID_CUT_FEED = 1046,
  LOAD_FEEDS_ID_SPINDLE = 1094,
  LOAD_FEEDS_ID_COPY = 1470,
  LOAD_FEEDS_HELP_TOPIC = 1194,
};

class CTurnLoadFeedsSpeeds : public CPropertyPage {
public:
  // After "Copy Computed Values" changed the record (true) or not.
  using CopyHook = std::function<void(MopFeeds *, bool changed)>;
  CTurnLoadFeedsSpeeds(const CFeedsSpeedsTable *table, int metric, double referenceDiameter, MopFeeds *record,
                       CopyHook copied);

  TurnLoadFeedsModel &Model() { return model_; }
  wxWindow *Control(int id) const;
  bool OnInitPage() override;
  // The four edits into the model; false (with "Please enter a number.") at a text that is not one.
  bool TransferDataFromWindow() override;
  bool TransferDataToWindow() override;
  void OnOK() override;
  void CopyComputedValues();

private:
  void putValues();
  void onChoice(wxCommandEvent &event);
  void onSpeedText(wxCommandEvent &event);
  void onSpin(int value, bool up);

  const CFeedsSpeedsTable *table_;
  MopFeeds *record_;
  CopyHook copied_;
  TurnLoadFeedsModel model_;
  std::map<int, wxWindow *> controls_;
  bool filling_ = false;
};

// The modal sheet "Feeds/Speeds" with the page; 1 on OK, 0 otherwise.
int ShowTurnLoadFeedsSpeeds(wxWindow *parent, const CFeedsSpeedsTable *table, int metric, double referenceDiameter,
                            MopFeeds *record, CTurnLoadFeedsSpeeds::CopyHook copied);
