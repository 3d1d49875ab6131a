#pragma once
// The environment variables of a post-processor run (ZQPOST_DOT_CHAR, ZQPOST_ZSCALEFACTOR,
// ZQPOST_ANGLE_MODAL, ZQPOST_WCS, LINTOL), all read through postEnvGet so that they can be set
// and unset around a test.

#include <cstdint>
#include <string>

// 1 and the value when the variable is set (also to an empty value), else 0 with value unchanged.
int postEnvGet(const char *name, std::string *value);
// 1 when set, with the value's leading number (0 when it has none or it is out of range).
int postEnvGetReal(const char *name, double *value);
int postEnvGetInt(const char *name, int32_t *value);
// ZQPOST_DOT_CHAR: when set and not empty, its first character becomes the decimal character.
void postEnvApplyDecimalChar();
