#pragma once
// The one document of the program: the open part and the user's working environment (settings
// read at construction, written at destruction).

#include "app/DocModelStandIn.h"
#include "app/DocSettings.h"

#include <string>

#include <wx/docview.h>

class SettingsProfile;
struct MopRequest;

class CKeltDoc : public wxDocument {
public:
  CKeltDoc();
  ~CKeltDoc() override;

  bool OnNewDocument() override;
  bool OnOpenDocument(const wxString &path) override;

  // Reads the settings from the profile (the program's wxConfig when null); the document's
  // constructor does this with the program's profile.
  void ReadSettings(SettingsProfile *profile);
  void WriteSettings(SettingsProfile *profile) const;

  // Loads the feeds and speeds table of the unit system; 1 when one was found.
  int LoadFeedsSpeedsTable(int unitSystem);
  int GetSimulationStepCount() const { return DocSimulationStepCount(settings_); }
  double GetPartTopZ() const { return 0.0; }   // the model is empty until parts load

  // The modeless sheets' requests (sent through the frame); the operation managers take them.
  virtual void OnSheetGenerate(MopRequest *request);
  virtual void OnSheetSave(MopRequest *request);
  // The batch job of a parameter file; returns its status.
  virtual int RunBatchJob(const std::string &parameterFile);

  DocSettings &Settings() { return settings_; }
  const DocSettings &Settings() const { return settings_; }
  DocFeeds &ActiveFeeds() { return defaultFeeds_[settings_.modelUnits == 1 ? 1 : 0]; }
  const DocModelStandIn &Model() const { return model_; }
  const std::string &StockUndoPath() const { return stockUndoPath_; }
  const std::string &FeedsTablePath() const { return feedsTablePath_; }
  int FeedsTableUnits() const { return feedsTableUnits_; }
  int SheetRequests() const { return sheetRequests_; }

private:
  DocSettings settings_;
  DocFeeds defaultFeeds_[2];
  DocModelStandIn model_;
  int savedChangeStamp_ = -1;
  int overwriteGeometry_ = 1, overwriteOperations_ = 1;
  std::string partPath_;
  std::string stockUndoPath_;
  std::string feedsTablePath_;
  int feedsTableUnits_ = -1;
  int nextToolNumber_ = 1;
  int sheetRequests_ = 0;

  wxDECLARE_DYNAMIC_CLASS(CKeltDoc);
};
