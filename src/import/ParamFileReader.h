#pragma once
// Sectioned parameter files of the batch jobs: "[Section]" lines and "key := value" lines,
// every value kept as text and looked up by section and key (exact, case-sensitive). Lines are
// read whole whatever their length.

#include <string>
#include <utility>
#include <vector>

class ParamFileReader {
public:
  // Clears every section, then reads the file; 1 when it could be opened, else 0.
  int Load(const char *path);
  // Reads the file into the sections already held; 1 when it could be opened, else 0.
  int Read(const char *path);
  // Reads parameter text held in memory, as Read does a file.
  void ReadText(const char *text, std::size_t size);
  void Clear();

  // 1 and the stored text (valid until the next Clear or Load) when the key exists; else 0
  // and *value untouched.
  int GetString(const char *section, const char *key, const char **value) const;
  // 1 when the key exists and its text starts with a decimal integer ("%d"), else 0.
  int GetInt(const char *section, const char *key, int *value) const;
  // 1 when the key exists and its text starts with a real ("%lg"), else 0.
  int GetDouble(const char *section, const char *key, double *value) const;

  struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;   // in the order first seen
  };
  const std::vector<Section> &Sections() const { return sections_; }

private:
  void ReadLine(std::string line);
  const std::string *Find(const char *section, const char *key) const;

  std::vector<Section> sections_;
  int current_ = -1;
};

// Writes the sections in the reader's form; 0 on success, -2 when a name cannot be written in
// it (a section name with ']', a key starting with '[', '#' or ';'), -16/-17 when the file cannot
// be written.
int ParamFileWrite(const ParamFileReader &reader, const char *path);
