#pragma once
// The batch-job switch of the command line and of the automation message another program
// sends: "-i" (its first occurrence anywhere), blanks, then the parameter-file name.

#include <cstddef>
#include <string>

// Size of an automation message, exactly.
constexpr std::size_t kAutomationMessageBytes = 1024;

// The parameter-file name after the first "-i": 1 and the name when one follows the blanks,
// else 0.
int ParseBatchSwitch(const std::string &text, std::string *fileName);

enum AutomationResult : int {
  AUTOMATION_WRONG_SIZE = 0,   // answered with the "Unkown Message" box
  AUTOMATION_IGNORED = 1,      // right size, no job in it
  AUTOMATION_RUN = 2,          // run the batch job of *fileName
};

// Decodes one automation message: the text ends at its first NUL (the last byte counts as one).
AutomationResult AutomationDecode(const void *data, std::size_t size, std::string *fileName);

// What the command line at start asks for.
enum StartupKind : int {
  STARTUP_NEW = 0,       // an empty part; the tool library is loaded
  STARTUP_OPEN = 1,      // open *path as a part; the tool library is loaded
  STARTUP_BATCH = 2,     // run the batch job of *path
  STARTUP_NOTHING = 3,   // an empty part, neither tool library nor job
};

// A command line containing ".zqp" opens the whole line; one that names a file the document
// opens by its extension opens that file; else "-i" runs a job.
StartupKind StartupActionFor(const std::string &commandLine, std::string *path);

// 1 when the document opens files of this name's extension (part files and the import formats).
int IsOpenableExtension(const std::string &fileName);
