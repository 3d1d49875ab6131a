/*
 * Trims both ends, then parses only a text that starts with a point or minus: " -0.5 " gives 1,
 * "-0.0" gives 0.
 */
#include "app/NumberTextCheck.h"

#include "core/numtext.h"

#include <cctype>

int IsNumberTextComplete(std::string text) {
  std::size_t first = 0;
  while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  std::size_t last = text.size();
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  if (first == last) return 0;
  text = text.substr(first, last - first);
  // A leading digit skips this test, so "0" is complete.
  if ((text[0] == '.' || text[0] == '-') && numtextParseDouble(text.c_str(), nullptr) == 0.0) return 0;
  return 1;
}
