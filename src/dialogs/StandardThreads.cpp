/*
 * Reads a comma-separated text file byte by byte and collects the rows that belong to one thread
 * type. StandardThreadsLoad gathers the characters of a line and hands them to takeLine, which
 * splits them, tests the first field with typeOf and appends a row when the number matches. The
 * caller's vector is emptied before the file is opened, so a failed load leaves no old rows.
 */
#include "dialogs/StandardThreads.h"

#include <cstdio>
#include <cstdlib>
#include <locale.h>

#include "app/DocPost.h"

const char *const kStandardThreadsFile = "StandardThreads.csv";

std::string StandardThreadsPath(const std::string &programFolder) {
  return PostJoin(PostJoin(programFolder, "data"), kStandardThreadsFile);
}

namespace {

// The first field as a number in the C locale; false when it is none.
bool typeOf(const std::string &field, double *value) {
  // Made once and kept for the life of the program; the decimal sign stays a point whatever locale
  // the user runs.
  static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  const char *text = field.c_str();
  char *end = nullptr;
  *value = strtod_l(text, &end, c);
  if (end == text) return false;
  while (*end == ' ' || *end == '\t') ++end;
  return *end == '\0';
}

void takeLine(std::string line, int typeIndex, std::vector<StandardThreadRow> *rows) {
  // The reader keeps up to 50 characters, one above the limit, so a CR following 49 characters
  // still arrives and is dropped here.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > STANDARD_THREADS_LINE) line.resize(STANDARD_THREADS_LINE);
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  double type = 0;
  // Compared as doubles: "3.0" matches type 3, while "3.5" matches no type.
  if (!typeOf(fields[0], &type) || type != typeIndex) return;
  StandardThreadRow row;
  // A line "2,M6,1.0" fills columns 0 and 1; a sixth value or later ones are dropped.
  for (std::size_t i = 1; i < fields.size() && i <= row.columns.size(); ++i) row.columns[i - 1] = fields[i];
  rows->push_back(std::move(row));
}

}  // namespace

int StandardThreadsLoad(const std::string &path, int typeIndex, std::vector<StandardThreadRow> *rows) {
  rows->clear();
  FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return STANDARD_THREADS_MSG_LOAD_FAILED;
  std::string line;
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    if (c == '\n') {
      takeLine(std::move(line), typeIndex, rows);
      // A moved-from string has no guaranteed content, so it is emptied before reuse.
      line.clear();
    } else if (line.size() <= STANDARD_THREADS_LINE) {
      // Only the first characters are kept; the rest of a long line is passed over.
      line.push_back(char(c));
    }
  }
  // Takes a last line that has no line feed.
  if (!line.empty()) takeLine(std::move(line), typeIndex, rows);
  std::fclose(file);
  return 0;
}
