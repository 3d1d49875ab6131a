#pragma once
// Sectioned parameter files of the batch jobs: "[Section]" lines open a section, "key := value"
// lines fill it, lines starting with '#' or ';' are comments. Every value is kept as text and
// looked up by section and key (compared exactly), as text, integer or real.
//
// File rules: a line is read in pieces of at most 254 characters (a longer line is handled as
// several lines) and ends in LF or CR LF; the first-character tests ('[', '#', ';') look at the
// very first character, so an indented "[" or "#" line is a value line; a '[' without ']'
// makes the line ignored; keys before the first section, lines without ":=" and empty keys or
// values are ignored; a repeated key keeps its last value; a repeated section continues.

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

// A key/value table: a chain of blocks of `blockSize` slots (50 when created with 0 or less).
// Each used slot holds an owned copy of its key and a value pointer the table does not own.
// Insertion takes the first empty slot in block order and adds a block when all are full;
// First/Next give the keys in slot order.
class ParamTable {
public:
  explicit ParamTable(int blockSize = 0);
  ParamTable(const ParamTable &) = delete;
  ParamTable &operator=(const ParamTable &) = delete;

  // Stores the value under a copy of the key (a key already present gets a second slot: callers
  // Remove first). false when memory ran out (the entry is left out).
  bool Insert(const char *key, void *value);
  // Empties the key's slot and returns its value; null when the key is absent.
  void *Remove(const char *key);
  // The key's value, or null.
  void *Find(const char *key) const;
  // Keys in slot order; null at the end. Next continues after the key First or Next gave last.
  const char *First();
  const char *Next();
  int BlockCount() const { return static_cast<int>(slots_.size() / blockSize_); }

private:
  struct Slot {
    bool used = false;
    std::string key;
    void *value = nullptr;
  };
  size_t blockSize_;
  std::vector<Slot> slots_;
  std::unordered_map<std::string, size_t> index_;   // key -> its slot
  size_t firstFree_ = 0;                             // no empty slot before this one
  size_t cursor_ = 0;                                // slot after the one First/Next gave
};

class ParamFileReader {
public:
  ParamFileReader();
  ~ParamFileReader();
  ParamFileReader(const ParamFileReader &) = delete;
  ParamFileReader &operator=(const ParamFileReader &) = delete;

  // Clears every section, then reads the file: 1 when it could be opened, else 0.
  int Load(const char *path);
  // Reads the file into the sections held: 1 when it could be opened, else 0 (nothing changes).
  int Read(const char *path);
  // Deletes every section with its values.
  void Clear();

  // 1 and the stored text (valid until the next Clear or Load) when the key exists, else 0 and
  // *out untouched.
  int GetString(const char *section, const char *key, const char **out) const;
  // 1 when the key exists and its text begins with a decimal integer within the int range, else
  // 0 and *out untouched.
  int GetInt(const char *section, const char *key, int *out) const;
  // 1 when the key exists and its text begins with a finite real (C locale), else 0 and *out
  // untouched.
  int GetDouble(const char *section, const char *key, double *out) const;

  // Writes every section and its values in slot order as "[section]" and "key := value" lines,
  // through a temporary file renamed over the path. 0, -2 for a null path, -16/-17.
  int Write(const char *path);

private:
  ParamTable sections_{50};
};
