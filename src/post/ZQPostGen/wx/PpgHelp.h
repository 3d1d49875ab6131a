#pragma once
// The editor's help: a book of topics numbered as the dialogs, shown by wxHtmlHelpController.

#include <memory>
#include <string>

class wxHtmlHelpController;

// Shows a topic of a help book; tests record the requests.
class PpgHelpViewer {
 public:
  virtual ~PpgHelpViewer() = default;
  virtual bool ShowTopic(const std::string &book, int topic) = 0;
};

class PpgHtmlHelp : public PpgHelpViewer {
 public:
  PpgHtmlHelp();
  ~PpgHtmlHelp() override;
  bool ShowTopic(const std::string &book, int topic) override;

 private:
  std::unique_ptr<wxHtmlHelpController> controller_;
  std::string book_;
};

// Makes zipped books (".htb") readable; once per process.
void PpgEnableHelpBooks();
// The book beside the running program: "Help/PPGHelp" + the user's three language letters +
// ".htb", else "Help/PPGHelp.htb".
std::string PpgProgramHelpFile();
// Three letters of the user's language, as "ENU" or "DEU".
std::string PpgLanguageAbbreviation();
