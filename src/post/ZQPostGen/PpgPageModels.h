#pragma once
// The General, Motion and Variables pages without their windows: enable rules, unit switch,
// spinners, block defaults, sample output and the list rows. Each works on the values the sheet
// holds for its page (PpgSheetModel::pages).

#include "post/ZQPostGen/PpgSheetModel.h"

#include <string>
#include <utility>
#include <vector>

// Checks of typed values with the framework's messages. Empty message: accepted.
std::string PpgCheckInt(const std::string &text, int minValue, int maxValue, int *out);
std::string PpgCheckReal(const std::string &text, double *out);
std::string PpgCheckMaxChars(const std::string &text, int maxChars);
// A real as the pages show it ("%.*g" with 15 digits, C locale).
std::string PpgFormatReal(double value);

class PpgPageModel {
 public:
  PpgPageModel(PpgSheetModel *sheet, int topic) : sheet_(sheet), topic_(topic) {}
  virtual ~PpgPageModel() = default;
  // The change step: counts one change once the page is initialised.
  void Changed() {
    if (initialised) sheet_->Changed();
  }
  // The page became active: its help topic becomes the sheet's.
  void Activated() { sheet_->helpContext = topic_; }
  int topic() const { return topic_; }
  // True when the control may be used under the page's rules.
  virtual bool IsEnabled(int) const { return true; }
  int initialised = 0;

 protected:
  PpgSheetModel *sheet_;
  int topic_;
};

class PpgGeneralModel : public PpgPageModel {
 public:
  explicit PpgGeneralModel(PpgSheetModel *sheet);
  PostGeneral &values() { return sheet_->pages.fields.GENERAL; }
  bool IsEnabled(int id) const override;
  // The unit choice: switching converts the Feed Rate limits (Metric x 25.4, Inch x 1/25.4).
  void SetUnits(int units);
  // Checks the text typed into a control; the message of a refused value, else empty.
  std::string Check(int id, const std::string &text) const;
};

class PpgMotionModel : public PpgPageModel {
 public:
  explicit PpgMotionModel(PpgSheetModel *sheet);
  PostMotion &values() { return sheet_->pages.fields.MOTION; }
  std::string &rapidBlock();
  bool IsEnabled(int id) const override;
  void LinearDefault();
  void RapidDefault();
  // A scale spinner's step: a negative delta adds 0.0001, a positive one subtracts it; floor 0.1.
  void Spin(int spinId, int delta);
  std::string LinearSample();
  std::string RapidSample();
  std::string Check(int id, const std::string &text) const;
};

// One row of a variables list: the bracketed name and the text shown.
using PpgListRow = std::pair<std::string, std::string>;

// The Variables page: every variable of the sample table with its present value.
class PpgVariablesModel : public PpgPageModel {
 public:
  explicit PpgVariablesModel(PpgSheetModel *sheet) : PpgPageModel(sheet, 136) {}
  // Refreshes the record from all pages and lists the sample table.
  std::vector<PpgListRow> Rows();
};

// A value as a list shows it: a lone tab as a quote, four blanks and a quote; a lone blank quoted.
std::string PpgListShownText(const std::string &text);
std::vector<PpgListRow> PpgListRows(const PostVarTable *table);
