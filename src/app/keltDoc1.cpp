#include "app/keltDoc1.h"

#include "app/AppServices.h"
#include "app/JobParams.h"
#include "app/WxProfile.h"
#include "host/host.h"
#include "import/NlibInterface.h"

#include <cstdio>
#include <vector>
#include <dirent.h>
#include <unistd.h>

#include <wx/config.h>

wxIMPLEMENT_DYNAMIC_CLASS(CKeltDoc, wxDocument);

namespace {

bool yes(const std::string &value) { return value == "yes" || value == "Yes" || value == "YES"; }

}  // namespace

CKeltDoc::CKeltDoc() {
  NlibInterfaceInit();
  stockUndoPath_ = AppTempFolder() + "ZQStockUndo";
  LoadFeedsSpeedsTable(0);
  ReadSettings(nullptr);
}

CKeltDoc::~CKeltDoc() {
  WriteSettings(nullptr);
  // The stock snapshots written since start.
  const std::string &temp = AppTempFolder();
  if (!temp.empty()) {
    if (DIR *dir = ::opendir(temp.c_str())) {
      std::vector<std::string> doomed;
      while (dirent *e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() >= 6 && name.compare(0, 2, "SD") == 0 && name.compare(name.size() - 4, 4, ".sds") == 0) {
          doomed.push_back(temp + name);
        }
      }
      ::closedir(dir);
      for (const std::string &p : doomed) ::unlink(p.c_str());
    }
  }
}

bool CKeltDoc::OnNewDocument() {
  if (!wxDocument::OnNewDocument()) return false;
  savedChangeStamp_ = -1;
  return true;
}

bool CKeltDoc::OnOpenDocument(const wxString &path) {
  // The loaders of the part file and the import formats plug in here; until then the file is
  // reported as not loaded and the part stays empty.
  partPath_ = path.utf8_string();
  ShowErrorCode(-56);
  return false;
}

void CKeltDoc::ReadSettings(SettingsProfile *profile) {
  WxSettingsProfile programProfile(wxConfigBase::Get(false));
  SettingsProfile *p = profile ? profile : &programProfile;
  DocSettingsRead(p, &settings_);
  DocSettingsReadFeeds(p, &ActiveFeeds());
}

void CKeltDoc::WriteSettings(SettingsProfile *profile) const {
  WxSettingsProfile programProfile(wxConfigBase::Get(false));
  SettingsProfile *p = profile ? profile : &programProfile;
  DocSettingsWrite(p, settings_, defaultFeeds_[settings_.modelUnits == 1 ? 1 : 0]);
}

int CKeltDoc::LoadFeedsSpeedsTable(int unitSystem) {
  feedsTablePath_ = AppFeedsTablePath(AppProgramFolder(), unitSystem);
  if (feedsTablePath_.empty()) {
    feedsTableUnits_ = -1;
    return 0;
  }
  feedsTableUnits_ = unitSystem == 1 ? 1 : 0;
  // The table's reader fills both default feeds blocks; until it comes they start empty.
  defaultFeeds_[0] = DocFeeds{};
  defaultFeeds_[1] = DocFeeds{};
  return 1;
}

void CKeltDoc::OnSheetGenerate(MopRequest *) { ++sheetRequests_; }

void CKeltDoc::OnSheetSave(MopRequest *) { ++sheetRequests_; }

int CKeltDoc::RunBatchJob(const std::string &parameterFile) {
  WriteLogLine(("Starting batch job " + parameterFile).c_str());
  if (::access(parameterFile.c_str(), R_OK) != 0) {
    WriteLogLine("Ending batch job: parameter file not found");
    return -8;
  }
  JobParamsLoad(parameterFile.c_str());
  std::string value;
  for (const char *key : {"PartFileName", "RegionsFileName", "KnowledgeBaseName", "ToolLibraryName"}) {
    if (JobParamsGetString("InputFiles", key, &value)) WriteLogLine((std::string(key) + " " + value).c_str());
  }
  const bool deleteControl = JobParamsGetString("InputFiles", "ControlFileDelete", &value) && yes(value);
  JobParamsRelease();
  if (deleteControl) std::remove(parameterFile.c_str());
  WriteLogLine("Ending batch job");
  return 0;
}
