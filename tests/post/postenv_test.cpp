/*
 * Checks that settings read from environment variables keep an unset name, an empty value and an
 * unreadable number apart, and that the decimal character can be taken from the environment.
 */
#include "post/postenv.h"

#include "post/Tab.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class PostEnvTest : public ::testing::Test {
protected:
  // The environment and the decimal character belong to the whole process, so they are put back
  // for the tests that follow.
  void TearDown() override {
    unsetenv("ZQPOST_DOT_CHAR");
    unsetenv("ZQPOST_TEST_VALUE");
    TabSetDecimalChar(".");
  }
};

TEST_F(PostEnvTest, ReadsSetUnsetAndEmptyValues) {
  std::string value = "kept";
  unsetenv("ZQPOST_TEST_VALUE");
  EXPECT_EQ(postEnvGet("ZQPOST_TEST_VALUE", &value), 0);
  EXPECT_EQ(value, "kept");
  setenv("ZQPOST_TEST_VALUE", "", 1);
  EXPECT_EQ(postEnvGet("ZQPOST_TEST_VALUE", &value), 1);
  EXPECT_EQ(value, "");

  double real = -1;
  int32_t integer = -1;
  // The leading number is read and the rest ignored.
  setenv("ZQPOST_TEST_VALUE", "2.5mm", 1);
  EXPECT_EQ(postEnvGetReal("ZQPOST_TEST_VALUE", &real), 1);
  EXPECT_EQ(real, 2.5);
  setenv("ZQPOST_TEST_VALUE", "99999999999", 1);
  EXPECT_EQ(postEnvGetInt("ZQPOST_TEST_VALUE", &integer), 1);
  EXPECT_EQ(integer, 0);  // out of range reads as no number
  unsetenv("ZQPOST_TEST_VALUE");
  EXPECT_EQ(postEnvGetReal("ZQPOST_TEST_VALUE", &real), 0);
  EXPECT_EQ(real, 2.5);  // unset: left as it was
}

TEST_F(PostEnvTest, DecimalCharacterFromEnvironment) {
  PostVar v;
  setenv("ZQPOST_DOT_CHAR", ",", 1);
  postEnvApplyDecimalChar();
  EXPECT_EQ(TabGetDecimalChar(), ',');
  TabFormatReal(&v, 2.5, 3, 0, 3, 0);
  EXPECT_EQ(v.text, "2,5");

  // An empty value is ignored: reals keep their decimal point.
  TabSetDecimalChar(".");
  setenv("ZQPOST_DOT_CHAR", "", 1);
  postEnvApplyDecimalChar();
  EXPECT_EQ(TabGetDecimalChar(), '.');
  TabFormatReal(&v, 2.5, 3, 0, 3, 0);
  EXPECT_EQ(v.text, "2.5");

  unsetenv("ZQPOST_DOT_CHAR");
  postEnvApplyDecimalChar();
  EXPECT_EQ(TabGetDecimalChar(), '.');
}

}  // namespace
