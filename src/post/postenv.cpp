/*
 * Looks up environment variables with one getenv call, on whose copied text the number getters and
 * the decimal character setting build.
 */
#include "post/postenv.h"

#include "post/Tab.h"
#include "post/postnum.h"

#include <cstdlib>

int postEnvGet(const char *name, std::string *value) {
  if (!name) return 0;
  const char *text = std::getenv(name);
  if (!text) return 0;
  // The copy outlasts later changes to the environment; a null value only asks whether the
  // variable is set.
  if (value) value->assign(text);
  return 1;
}

int postEnvGetReal(const char *name, double *value) {
  std::string text;
  if (!postEnvGet(name, &text)) return 0;
  if (value) *value = postnumParseReal(text);
  return 1;
}

int postEnvGetInt(const char *name, int32_t *value) {
  std::string text;
  if (!postEnvGet(name, &text)) return 0;
  if (value) *value = postnumParseInt(text);
  return 1;
}

void postEnvApplyDecimalChar() {
  std::string text;
  // When unset, the decimal character in force stays.
  if (postEnvGet("ZQPOST_DOT_CHAR", &text)) TabSetDecimalChar(text.c_str());
}
