#pragma once
// Numbers in text files, always in the C locale: GTK switches LC_NUMERIC to the user's
// locale, and a decimal comma must never reach a file of ours nor be expected in one.

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

// printf into a buffer in the C locale; the result is that of vsnprintf.
int numtextFormat(char *out, size_t size, const char *format, ...) __attribute__((format(printf, 3, 4)));
int numtextFormatV(char *out, size_t size, const char *format, va_list args) __attribute__((format(printf, 3, 0)));
// printf into a std::string in the C locale.
std::string numtextString(const char *format, ...) __attribute__((format(printf, 1, 2)));
// fprintf in the C locale; the result is that of vfprintf (negative on a write error).
int numtextPrint(FILE *file, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The text with the minus sign taken off every number that printed as zero ("-0.000000" ->
// "0.000000"): a value that rounds to zero is written as zero. Exponents are left alone.
void numtextDropNegativeZeros(std::string *text);
// numtextPrint with numtextDropNegativeZeros applied to the printed text.
int numtextPrintNumbers(FILE *file, const char *format, ...) __attribute__((format(printf, 2, 3)));
// sscanf in the C locale; the result is that of vsscanf.
int numtextScan(const char *text, const char *format, ...) __attribute__((format(scanf, 2, 3)));

// strtod in the C locale. `end` (may be null) receives the first character not used.
double numtextParseDouble(const char *text, char **end);
// A whole field as a double: optional blanks around one number and nothing else.
// 1 and the value on success, else 0 with `value` untouched.
int numtextToDouble(const char *text, double *value);
// A whole field as a 32-bit integer (decimal), as above.
int numtextToInt(const char *text, int *value);

// Reads one line into `line` without its end (LF or CR LF, or a lone CR). 0 at end of file
// with nothing read, else 1. Lines of any length are read whole.
int numtextReadLine(FILE *file, std::string *line);
