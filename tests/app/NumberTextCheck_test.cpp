/*
 * Runs IsNumberTextComplete over typed texts: 0 marks one that may still be growing, such as "-0"
 * on the way to -0.5, while 1 covers finished numbers and also rubbish like "abc".
 */
#include "app/NumberTextCheck.h"

#include <gtest/gtest.h>


namespace {

TEST(NumberTextCheck, HalfTypedNumbersWaitForMore) {
  struct Case {
    const char *text;
    int complete;
  };
  const Case cases[] = {
      {"", 0},      {"   ", 0},     {"\t\n", 0},  {"-", 0},     {".", 0},     {"-.", 0},
      {"-0", 0},    {".0", 0},      {" - ", 0},   {"-0.000", 0}, {"-x", 0},
      {"-0.5", 1},  {".25", 1},     {"0", 1},     {"0.", 1},    {"12", 1},    {" 7 ", 1},
      {"-1", 1},    {"abc", 1},     {"+", 1},     {"1e", 1},    {"-.5", 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(IsNumberTextComplete(c.text), c.complete) << '"' << c.text << '"';
  }
}

}  // namespace
