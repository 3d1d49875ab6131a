#pragma once
// Whether the text of a numeric field may be taken as a value while the user is still typing:
// the edit-change and focus-loss handlers of the dialogs ask before they store the field, so that
// a field holding only a sign or a point is not read as zero.

#include <string>

// 0 for an empty or blank text, and for a text that begins with "." or "-" (after its leading
// blanks) and reads as the number zero ("-", ".", "-.", "-0", ".0"); otherwise 1, also for a text
// that is no number at all (the field's own check reports that).
int IsNumberTextComplete(std::string text);
