#pragma once
// Numbers in the post-processor's texts (post definition values, environment variables, post
// words): the leading number of a text as the C library's atoi and atof read it, in the C locale,
// but with range checks. A text without a leading number, or one outside the type's range (or not
// finite), reads as 0.

#include <cstdint>
#include <string_view>

int32_t postnumParseInt(std::string_view text);
double postnumParseReal(std::string_view text);
