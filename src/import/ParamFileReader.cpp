/*
 * Parses text made of "[section]" headers and "key := value" lines into an ordered list of
 * sections, answers typed lookups on it and writes it back in the same form. Load and Read both
 * pass through ReadText, which cuts the text into lines for ReadLine. current_ carries the open
 * section from one line to the next. The typed getters go through Find and leave *value untouched
 * when they return 0.
 */
#include "import/ParamFileReader.h"

#include "core/fileio.h"
#include "core/numtext.h"

#include <cstdio>
#include <cstring>

namespace {

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trimmed(const std::string &s) {
  std::size_t b = 0, e = s.size();
  while (b < e && isWhite(s[b])) ++b;
  while (e > b && isWhite(s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace

void ParamFileReader::Clear() {
  sections_.clear();
  current_ = -1;
}

int ParamFileReader::Load(const char *path) {
  Clear();
  return Read(path);
}

// Does not clear, so reading a second file merges it over the first, with later values replacing
// earlier ones. Load clears beforehand, so after a failed open it leaves the reader empty.
int ParamFileReader::Read(const char *path) {
  if (!path) return 0;
  FILE *f = std::fopen(path, "rb");
  if (!f) return 0;
  current_ = -1;
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  ReadText(text.data(), text.size());
  return 1;
}

void ParamFileReader::ReadText(const char *text, std::size_t size) {
  // Keys ahead of the first header must not fall into the section left open by an earlier text.
  current_ = -1;
  std::string line;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = text[i];
    line.push_back(c);
    // Lines are read whole, however long: a path is never split into two lines.
    if (c == '\n') {
      ReadLine(std::move(line));
      // Gives the moved-from string a known empty state before it is filled again.
      line.clear();
    }
  }
  // The last line may lack a newline.
  if (!line.empty()) ReadLine(std::move(line));
}

void ParamFileReader::ReadLine(std::string line) {
  if (line.empty() || line[0] == '#' || line[0] == ';') return;
  if (line[0] == '[') {
    const std::size_t close = line.find(']');
    // A header without ']' is ignored, and the section open before it stays current.
    if (close == std::string::npos) return;
    const std::string name = trimmed(line.substr(1, close - 1));
    current_ = -1;
    // A repeated header reopens the existing section, so names stay unique. current_ is an index
    // because push_back may move the sections.
    for (std::size_t s = 0; s < sections_.size(); ++s) {
      if (sections_[s].name == name) current_ = int(s);
    }
    if (current_ < 0) {
      sections_.push_back({name, {}});
      current_ = int(sections_.size()) - 1;
    }
    return;
  }
  // The first ":=" splits the line: "a := b := c" gives key "a" and value "b := c".
  const std::size_t mark = line.find(":=");
  if (mark == std::string::npos || current_ < 0) return;
  std::string key = trimmed(line.substr(0, mark));
  std::string value = trimmed(line.substr(mark + 2));
  // An empty value is not stored, so it does not erase one read earlier.
  if (key.empty() || value.empty()) return;
  for (auto &kv : sections_[std::size_t(current_)].values) {
    if (kv.first == key) {
      kv.second = std::move(value);
      return;
    }
  }
  sections_[std::size_t(current_)].values.emplace_back(std::move(key), std::move(value));
}

const std::string *ParamFileReader::Find(const char *section, const char *key) const {
  if (!section || !key) return nullptr;
  for (const Section &s : sections_) {
    if (s.name != section) continue;
    for (const auto &kv : s.values) {
      if (kv.first == key) return &kv.second;
    }
  }
  return nullptr;
}

int ParamFileReader::GetString(const char *section, const char *key, const char **value) const {
  const std::string *v = Find(section, key);
  if (!v) return 0;
  // Points into the stored string; it is good only until that value is replaced or the sections
  // are cleared.
  if (value) *value = v->c_str();
  return 1;
}

int ParamFileReader::GetInt(const char *section, const char *key, int *value) const {
  const std::string *v = Find(section, key);
  if (!v) return 0;
  // The leading decimal integer, as "%d" reads it: blanks, a sign, digits.
  const char *p = v->c_str();
  while (*p == ' ' || *p == '\t') ++p;
  const char *digits = p + ((*p == '+' || *p == '-') ? 1 : 0);
  if (*digits < '0' || *digits > '9') return 0;
  long long n = 0;
  for (const char *d = digits; *d >= '0' && *d <= '9'; ++d) {
    // Stops accumulating once n reaches ten billion, which keeps long long from overflowing yet is
    // already beyond int. "99999999999999" stops at 99999999999 and is clamped to 2147483647;
    // "12abc" gives 12.
    if (n < 10000000000LL) n = n * 10 + (*d - '0');
  }
  if (*p == '-') n = -n;
  if (n > 2147483647LL) n = 2147483647LL;
  if (n < -2147483648LL) n = -2147483648LL;
  if (value) *value = int(n);
  return 1;
}

int ParamFileReader::GetDouble(const char *section, const char *key, double *value) const {
  const std::string *v = Find(section, key);
  if (!v) return 0;
  double d = 0.0;
  if (numtextScan(v->c_str(), "%lg", &d) != 1) return 0;
  if (value) *value = d;
  return 1;
}

// The whole text is built and checked before the writer is opened, so a refusal with -2 happens
// before the path is used. Other nonzero statuses come straight from the writer.
int ParamFileWrite(const ParamFileReader &reader, const char *path) {
  std::string text;
  for (const ParamFileReader::Section &s : reader.Sections()) {
    // What the form cannot carry: a section name with ']', a key that would read as a section
    // or comment line.
    if (s.name.find(']') != std::string::npos) return -2;
    for (const auto &kv : s.values) {
      const char first = kv.first.empty() ? '\0' : kv.first[0];
      if (first == '[' || first == '#' || first == ';') return -2;
    }
    text += "[" + s.name + "]\n";
    for (const auto &kv : s.values) text += kv.first + " := " + kv.second + "\n";
  }
  SafeWriter writer;
  int status = safeWriterOpen(path, &writer);
  if (status != 0) return status;
  binWriteBytes(&writer, text.data(), text.size());
  return safeWriterCommit(&writer);
}
