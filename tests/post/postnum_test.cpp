/*
 * Pins both number readers to exact results: they skip leading blanks and stop at the first
 * character that does not fit, and text without a number or out of range gives 0, not the nearest
 * limit.
 */
#include "post/postnum.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(PostNumTest, ReadsLikeAtoiAndAtofWithinRange) {
  struct IntCase {
    const char *in;
    int32_t out;
  } ints[] = {
      {"12", 12}, {"  -7", -7}, {"+5", 5}, {"\t3abc", 3}, {"", 0}, {"abc", 0}, {"-", 0}, {"1.9", 1},
      {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {"2147483648", 0}, {"-2147483649", 0},
      {"99999999999999999999999999", 0}, {"0000000000000000000000042", 42},
  };
  // The input is printed with a failure, as the loop alone would not tell which case it was.
  for (const IntCase &c : ints) EXPECT_EQ(postnumParseInt(c.in), c.out) << c.in;

  struct RealCase {
    const char *in;
    double out;
  } reals[] = {
      {"1.5", 1.5}, {" -2.25x", -2.25}, {".5", 0.5}, {"1e3", 1000.0}, {"", 0.0}, {"x1", 0.0},
      {"1e400", 0.0}, {"-1e400", 0.0}, {"nan", 0.0}, {"inf", 0.0}, {"57.295779513082", 57.295779513082},
  };
  for (const RealCase &c : reals) EXPECT_EQ(postnumParseReal(c.in), c.out) << c.in;
  EXPECT_GE(postnumParseReal("1e-400"), 0.0);  // an underflow gives a value at or near zero, no failure
  EXPECT_LT(postnumParseReal("1e-400"), 1e-300);
}

}  // namespace
