#pragma once
// Small text routines shared by the post definition reader, the block formatter and the
// post-word parsers. Inputs are views; every output is a std::string of whatever length the
// input needs.

#include <string>
#include <string_view>

struct PtrArray;

// out = the part of text before the first ch; out is left unchanged when ch does not occur.
void MStrCopyBefore(std::string_view text, char ch, std::string *out);
// out = the part of text after the last ch; out is left unchanged when ch does not occur.
void MStrCopyAfterLast(std::string_view text, char ch, std::string *out);
// out = text from its first character that is not ch (empty when every character is ch).
void MStrSkipLeading(std::string_view text, char ch, std::string *out);
// head = text before the first ch, tail = text after it; the result is its index.
// Without ch: head = text, tail empty, result -1.
int MStrSplit(std::string_view text, char ch, std::string *head, std::string *tail);
// Ends the text at the first "//" that starts at a position from 0 to length - 3.
void MStrCutComment(std::string *text);
// Keeps the first word (blank, tab, CR and LF separate words). The last character of the
// text is never examined, so it never belongs to the word.
void MStrFirstWord(std::string *text);
// Removes every LF and CR at the end.
void MStrChompNewline(std::string *text);
// The first `open` and the first `close` after it: before, token and after get the three parts
// and the result is the token's length. Without `open`, or without a later `close`: token and
// after empty, before = text, result -2.
int MStrExtractToken(std::string_view text, char open, char close, std::string *token, std::string *before,
                     std::string *after);
// As MStrExtractToken; the blanks at the end of before move into blanks.
int MStrExtractTokenSpaced(std::string_view text, char open, char close, std::string *token, std::string *before,
                           std::string *blanks, std::string *after);
// Cuts text at every separator and appends each piece as a malloc'ed string to the array (the
// caller frees them). A separator at the end gives a last empty piece; an empty text gives none.
// The array's count, -1 when a piece cannot be allocated (the pieces so far stay), -2 for no array.
int MStrSplitToArray(std::string_view text, char separator, PtrArray *array);
// 1 when text is empty or holds only blanks.
int MStrIsBlank(std::string_view text);

// A malloc'ed zero-terminated copy of text (null without memory); free it with free().
char *MStrDup(std::string_view text);
