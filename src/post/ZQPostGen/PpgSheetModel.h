#pragma once
// The post definition editor sheet without its window: the record being edited, the values the
// pages hold, the change counter, the two variable tables, and the load, save and close decisions.
// The window binds to it through PpgSheetUi, which tests replace.

#include "post/PpgTabUtil.h"
#include "post/ppg.h"

#include <array>
#include <string>

struct PostVarTable;

inline constexpr double kPpgSavedVersion = 3.0;
inline constexpr double kPpgSavedMacroVersion = 1.02;

// What the sheet asks of its window.
class PpgSheetUi {
 public:
  virtual ~PpgSheetUi() = default;
  virtual void Message(const std::string &text) = 0;    // OK box
  virtual bool AskYesNo(const std::string &text) = 0;   // true for Yes
  virtual bool ValidateActivePage() = 0;                // the page's checks; false stops a save
  // The Save As file dialog, starting in folder with the current name; false when cancelled.
  virtual bool AskSaveAsPath(const std::string &folder, const std::string &name, std::string *chosen) = 0;
  virtual void SetCaption(const std::string &) {}
  virtual void EnableSave(bool) {}
};

// The values the pages hold: every non-text field of the record, and every text as one multi-line
// text (each line followed by CR LF), indexed as ppgTextSlot.
struct PpgPageValues {
  PostDefinition fields;  // its text pointers stay null
  std::array<std::string, kPpgTextCount> texts;
};

class PpgSheetModel {
 public:
  PpgSheetModel();
  virtual ~PpgSheetModel();
  PpgSheetModel(const PpgSheetModel &) = delete;
  PpgSheetModel &operator=(const PpgSheetModel &) = delete;

  // 0, or -7 when the record or the tables cannot be built.
  int Init();
  bool ok() const { return ok_; }

  // Loads path into the record; true when the sheet is to be shown.
  bool LoadFile(PpgSheetUi *ui);
  void PostToPages();
  // Each page text becomes the lines of its record text. 0, or -7 when a line cannot be copied
  // (the record is then incomplete and must not be saved).
  int PagesToPost();

  // Save writes the record to path; Save As asks a new path first (a cancel writes nothing).
  // Both return true when the file was written.
  bool Save(PpgSheetUi *ui);
  bool SaveAs(PpgSheetUi *ui);
  // True when the sheet may end.
  bool Close(PpgSheetUi *ui);
  void UpdateSaveButton(PpgSheetUi *ui) const;

  // One change by the user.
  void Changed() { ++modified; }

  PostDefinition *post = nullptr;
  std::string path;
  int modified = 0;
  PostVarTable *sampleTable = nullptr;
  PostVarTable *explanationTable = nullptr;
  PostVarSlots sampleSlots{};
  PostVarSlots explanationSlots{};
  int helpContext = 107;
  std::string helpFile;
  PpgPageValues pages;

 protected:
  // Appends a copy of text to a record text; false without memory.
  virtual bool CopyText(PtrArray *target, const std::string &text);

 private:
  bool WriteAndReport(PpgSheetUi *ui);
  int LoadExplanations();
  bool ok_ = false;
};

// Where the floating variables list goes when a block edit is right-clicked: it follows the clicks
// until the user moves it, then stays where the user put it.
struct PpgListPlacement {
  int state = 0;  // 0 never placed, 1 following the clicks, 2 left where the user put it
  int left = 0, top = 0, right = 0, bottom = 0;
  // present: the window's rectangle now (screen); (x, y) the click. Sets out to where the window goes;
  // false when it stays where it is.
  bool Place(int presentLeft, int presentTop, int presentRight, int presentBottom, int x, int y);
};

// "Post-Processor Generator   " and the file name of path.
std::string PpgSheetCaption(const std::string &path);
// The version question of a file of another version (result -3, -4 or -5 of ppgReadFile).
std::string PpgVersionQuestion(int readResult, const PostInformation &info);
// A block format expanded with the table's texts: one line as a whole, or several lines each
// followed by CR LF (empty lines give nothing); an empty format gives an empty sample.
std::string PpgSampleOfLine(const std::string &format, PostVarTable *table);
std::string PpgSampleOfLines(const std::string &format, PostVarTable *table);

// The help book in a program folder: "Help/PPGHelp" + language + ".htb" when that file can be
// read, else "Help/PPGHelp.htb".
std::string PpgHelpFileIn(const std::string &programFolder, const std::string &language);
// Before the sheet opens a file named at start-up: "was not found.", "Permission is denied." or
// "is Broken" after the path; empty when the file may be loaded.
std::string PpgStartupMessage(const std::string &path);
