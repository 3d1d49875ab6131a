#pragma once
// The Standard Threads dialog's list (the dialog is opened by no command): the rows of the
// standard-threads file for one thread type. The file is text, one thread a line, fields split at
// commas: the thread type's number, then the five columns of the list.

#include <array>
#include <string>
#include <vector>

enum : int {
  STANDARD_THREADS_DLG = 740,
  STANDARD_THREADS_MSG_LOAD_FAILED = 62185,   // "Failed to load file!"
  STANDARD_THREADS_LINE = 49,                 // characters of a line that are read
};
extern const char *const kStandardThreadsFile;   // "StandardThreads.csv"

struct StandardThreadRow {
  std::array<std::string, 5> columns;
};

// The file in the program's data folder.
std::string StandardThreadsPath(const std::string &programFolder);

// The rows whose first field reads as a number equal to `typeIndex`, fields 1 to 5 as columns
// (missing ones empty), in file order. Each line (LF or CR LF) is cut to its first 49
// characters; a line whose first field is not a number is not listed. 0, or
// STANDARD_THREADS_MSG_LOAD_FAILED when the file cannot be opened (no rows).
int StandardThreadsLoad(const std::string &path, int typeIndex, std::vector<StandardThreadRow> *rows);
