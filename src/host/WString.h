#pragma once
// The program's own wide string: UTF-16 code units with conversion from and to narrow text
// (UTF-8). The command bar keeps its history, input and typed text in it; the text commands and
// the font import pass texts with it. A small value class: no sharing, no formatting.
//
// Invariants: at most kMaxLength units (texts are cut there before anything is allocated; a cut
// never leaves half of a surrogate pair at the end); Buffer() is always terminated by a zero
// unit, also when empty.

#include <cstddef>
#include <string>

class WString {
public:
  // The length is a 16-bit count.
  static constexpr std::size_t kMaxLength = 65535;

  WString() = default;
  // Converts UTF-8 (null: empty); invalid bytes become U+FFFD.
  WString(const char *narrow);
  WString(const char16_t *wide);
  WString(const WString &other) : text_(other.text_) {}
  WString(WString &&other) noexcept : text_(std::move(other.text_)) {}
  virtual ~WString() = default;

  WString &operator=(const char16_t *wide);
  WString &operator=(const char *narrow);
  WString &operator=(const WString &other);
  WString &operator=(WString &&other) noexcept;

  // Appends, cut at the length limit.
  void Append(const WString &other);
  void Append(const char16_t *wide);
  // The first n units (Mid from 0).
  WString Left(int n) const { return Mid(0, n); }
  // count units from start; the count is cut to what remains, empty when start lies at or
  // beyond the length (a negative start counts as 0, a negative count as 0).
  WString Mid(int start, int count) const;
  // n zero units (cut at the limit; a negative n gives an empty string).
  void Allocate(int n);
  // The unit at the index; 0 outside the text.
  char16_t GetAt(int index) const;
  bool IsEmpty() const { return text_.empty(); }
  void Empty();
  // Unit-by-unit comparison: negative, 0 or positive (null compares as empty).
  int Compare(const char16_t *wide) const;
  // Upper case in place (the runtime's wide upper-case mapping, units outside the surrogates).
  void MakeUpper();
  // Remove leading / trailing white-space units (the runtime's wide white-space test).
  void TrimLeft();
  void TrimRight();
  // Index of the first occurrence at or after start; -1 when absent or when start lies beyond
  // the length (an empty text is found at start).
  int Find(const char *narrow, int start) const;
  int Find(const char16_t *wide, int start) const;
  int GetLength() const { return static_cast<int>(text_.size()); }
  // The text as UTF-8; valid until the next call or the string's destruction.
  const char *GetNarrow();

  const char16_t *Buffer() const { return text_.c_str(); }
  const std::u16string &Text() const { return text_; }
  bool operator==(const WString &other) const { return text_ == other.text_; }

private:
  void assignCut(std::u16string text);

  std::u16string text_;
  std::string narrow_;
};

// UTF-8 to UTF-16 and back; invalid input becomes U+FFFD. Neither cuts.
std::u16string WStringFromUtf8(const char *text, std::size_t size);
std::string WStringToUtf8(const std::u16string &text);
