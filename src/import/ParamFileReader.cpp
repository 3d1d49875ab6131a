#include "import/ParamFileReader.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/fileio.h"
#include "core/numtext.h"
#include "core/status.h"

namespace {

constexpr int kDefaultBlock = 50;
// The longest piece of a line read at once; the rest of a longer line is read as further lines.
constexpr size_t kMaxPiece = 254;

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string trimmed(const char *begin, const char *end) {
  while (begin < end && isWhite(*begin)) ++begin;
  while (end > begin && isWhite(end[-1])) --end;
  return std::string(begin, end);
}

// The next piece of a line, without its line end; false at the end of the file with nothing read.
// A NUL ends the piece's text as it would end a C string.
bool readPiece(FILE *file, std::string *piece) {
  piece->clear();
  int c = 0;
  bool any = false;
  while (piece->size() < kMaxPiece && (c = std::getc(file)) != EOF) {
    any = true;
    if (c == '\n') break;
    piece->push_back(static_cast<char>(c));
  }
  const size_t nul = piece->find('\0');
  if (nul != std::string::npos) piece->resize(nul);
  return any;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ParamTable

ParamTable::ParamTable(int blockSize) : blockSize_(blockSize > 0 ? static_cast<size_t>(blockSize) : kDefaultBlock) {}

bool ParamTable::Insert(const char *key, void *value) {
  if (!key) return false;
  try {
    while (firstFree_ < slots_.size() && slots_[firstFree_].used) ++firstFree_;
    if (firstFree_ == slots_.size()) slots_.resize(slots_.size() + blockSize_);
    Slot &slot = slots_[firstFree_];
    slot.key = key;
    index_.try_emplace(slot.key, firstFree_);
    slot.used = true;
    slot.value = value;
    ++firstFree_;
    return true;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

void *ParamTable::Remove(const char *key) {
  if (!key) return nullptr;
  const auto it = index_.find(key);
  if (it == index_.end()) return nullptr;
  const size_t at = it->second;
  index_.erase(it);
  Slot &slot = slots_[at];
  void *value = slot.value;
  slot = Slot{};
  if (at < firstFree_) firstFree_ = at;
  return value;
}

void *ParamTable::Find(const char *key) const {
  if (!key) return nullptr;
  const auto it = index_.find(key);
  return it == index_.end() ? nullptr : slots_[it->second].value;
}

const char *ParamTable::First() {
  cursor_ = 0;
  return Next();
}

const char *ParamTable::Next() {
  while (cursor_ < slots_.size() && !slots_[cursor_].used) ++cursor_;
  if (cursor_ == slots_.size()) return nullptr;
  return slots_[cursor_++].key.c_str();
}

// ---------------------------------------------------------------------------------------------
// ParamFileReader

ParamFileReader::ParamFileReader() = default;

ParamFileReader::~ParamFileReader() { Clear(); }

void ParamFileReader::Clear() {
  std::vector<std::string> names;
  for (const char *name = sections_.First(); name; name = sections_.Next()) names.emplace_back(name);
  for (const std::string &name : names) {
    auto *section = static_cast<ParamTable *>(sections_.Remove(name.c_str()));
    if (!section) continue;
    std::vector<std::string> keys;
    for (const char *key = section->First(); key; key = section->Next()) keys.emplace_back(key);
    for (const std::string &key : keys) std::free(section->Remove(key.c_str()));
    delete section;
  }
}

int ParamFileReader::Load(const char *path) {
  Clear();
  return Read(path);
}

int ParamFileReader::Read(const char *path) {
  if (!path) return 0;
  FILE *file = std::fopen(path, "r");
  if (!file) return 0;
  ParamTable *current = nullptr;
  std::string line;
  while (readPiece(file, &line)) {
    const char *text = line.c_str();
    if (text[0] == '#' || text[0] == ';') continue;
    if (text[0] == '[') {
      const char *close = std::strchr(text + 1, ']');
      if (!close) continue;
      const std::string name = trimmed(text + 1, close);
      current = static_cast<ParamTable *>(sections_.Find(name.c_str()));
      if (current) continue;
      current = new (std::nothrow) ParamTable(kDefaultBlock);
      if (current && !sections_.Insert(name.c_str(), current)) {
        delete current;
        current = nullptr;
      }
      continue;
    }
    const char *mark = std::strstr(text, ":=");
    if (!mark || !current) continue;
    const std::string key = trimmed(text, mark);
    const std::string value = trimmed(mark + 2, text + line.size());
    if (key.empty() || value.empty()) continue;
    std::free(current->Remove(key.c_str()));
    char *copy = strdup(value.c_str());
    if (copy && !current->Insert(key.c_str(), copy)) std::free(copy);
  }
  std::fclose(file);
  return 1;
}

int ParamFileReader::GetString(const char *section, const char *key, const char **out) const {
  const auto *table = static_cast<const ParamTable *>(sections_.Find(section));
  const char *value = table ? static_cast<const char *>(table->Find(key)) : nullptr;
  if (!value || !out) return 0;
  *out = value;
  return 1;
}

int ParamFileReader::GetInt(const char *section, const char *key, int *out) const {
  const char *text = nullptr;
  if (!GetString(section, key, &text) || !out) return 0;
  char *end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE || value < INT_MIN || value > INT_MAX) return 0;
  *out = static_cast<int>(value);
  return 1;
}

int ParamFileReader::GetDouble(const char *section, const char *key, double *out) const {
  const char *text = nullptr;
  if (!GetString(section, key, &text) || !out) return 0;
  char *end = nullptr;
  const double value = numtextParseDouble(text, &end);
  if (end == text || !std::isfinite(value)) return 0;
  *out = value;
  return 1;
}

int ParamFileReader::Write(const char *path) {
  if (!path) return STATUS_ERR(ST_BAD_ARGS);
  SafeWriter writer;
  int status = safeWriterOpen(path, &writer);
  if (status != ST_OK) return status;
  std::vector<std::string> names;
  for (const char *name = sections_.First(); name; name = sections_.Next()) names.emplace_back(name);
  for (const std::string &name : names) {
    auto *section = static_cast<ParamTable *>(sections_.Find(name.c_str()));
    safeWriterCheck(&writer, std::fprintf(writer.file, "[%s]\n", name.c_str()) >= 0);
    for (const char *key = section->First(); key; key = section->Next()) {
      // A key that begins like a section or a comment line is indented, which keeps it a key.
      const char *indent = (key[0] == '[' || key[0] == '#' || key[0] == ';') ? " " : "";
      const auto *value = static_cast<const char *>(section->Find(key));
      safeWriterCheck(&writer, std::fprintf(writer.file, "%s%s := %s\n", indent, key, value) >= 0);
    }
  }
  return safeWriterCommit(&writer);
}
