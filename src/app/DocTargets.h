#pragma once
// The document's side of the region and surface command targets: its settings, the program's
// file dialogs and message boxes, and the layers of imported curves.

#include "model/TargetDocument.h"

class CKeltDoc;

class CDocTargetDocument : public TargetDocument {
public:
  explicit CDocTargetDocument(CKeltDoc *doc) : doc_(doc) {}

  void SetHideRegions(int hide) override;
  void SetHidePart(int hide) override;
  bool AskOpenPath(const std::string &filter, int filterIndex, const std::string &folder,
                   std::string *path) override;
  bool AskSavePath(const std::string &filter, const std::string &defaultExtension, const std::string &fileName,
                   std::string *path) override;
  void ShowMessage(const std::string &text, const std::string &title, int icon) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  int UnitSystem() const override;
  double ImportTolerance() const override;
  std::string ProgramFolder() const override;
  void CreateLevelLayers(CurveSet *curves, PtrArray *attributes) override;
  void CreateLevelLayersForList(PtrArray *layers, PtrArray *attributes) override;
  void UpdateAllViews(int hint, void *payload) override;

  // A file-dialog filter of "text | pattern|...||" pairs as wx takes it: blanks around the
  // patterns dropped, no empty tail.
  static std::string WxFilterOf(const std::string &filter);

private:
  CKeltDoc *doc_;
};
