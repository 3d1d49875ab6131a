/*
 * Runs TempFolder against a real directory: a TempDir serves as parent, Create makes the folder in
 * it, and access() shows which files survive each deletion.
 */
#include "app/TempFolder.h"

#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(TempFolder, PrivateMadeAtStartRemovedWithEverythingInIt) {
  testsupport::TempDir parent;
  std::string made;
  {
    TempFolder temp;
    ASSERT_EQ(temp.Create(parent.path.c_str()), 1);
    made = temp.Path();
    ASSERT_EQ(made.back(), '/');
    struct stat st {};
    ASSERT_EQ(stat(made.c_str(), &st), 0);
    // The mask removes the file type bits, leaving permissions for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A second program gets its own folder.
    TempFolder other;
    ASSERT_EQ(other.Create(parent.path.c_str()), 1);
    EXPECT_NE(other.Path(), made);

    // Each unnamed stream closes at its semicolon, so the files are complete before the deletion.
    // SDLog.txt has the prefix but not the suffix and stays; sub/x makes the final removal go
    // through a subfolder.
    std::ofstream(made + "SD1.sds") << "snapshot";
    std::ofstream(made + "SD2.sds") << "snapshot";
    std::ofstream(made + "SDLog.txt") << "log";
    ::mkdir((made + "sub").c_str(), 0700);
    std::ofstream(made + "sub/x") << "x";
    temp.DeleteMatching("SD", ".sds");
    EXPECT_NE(access((made + "SD1.sds").c_str(), F_OK), 0);
    EXPECT_NE(access((made + "SD2.sds").c_str(), F_OK), 0);
    EXPECT_EQ(access((made + "SDLog.txt").c_str(), F_OK), 0);
  }
  EXPECT_NE(access(made.c_str(), F_OK), 0);
  EXPECT_TRUE(parent.files().empty());
}

TEST(TempFolder, DeletesOnlyInsideItself) {
  testsupport::TempDir parent;
  TempFolder temp;
  ASSERT_EQ(temp.Create(parent.path.c_str()), 1);
  const std::string outside = parent.at("keep.txt");
  std::ofstream(outside) << "keep";
  const std::string name = outside.substr(outside.rfind('/') + 1);
  // Path() ends in a slash, so the second and third paths begin with the folder's own name yet
  // lead out to keep.txt. Comparing prefixes alone would accept them. The folder itself is refused
  // too.
  for (const std::string &p : {outside, temp.Path() + "../" + name, temp.Path() + "./../" + name, temp.Path(),
                               std::string("/etc/passwd")}) {
    EXPECT_EQ(temp.DeleteInside(p), 0) << p;
  }
  EXPECT_EQ(access(outside.c_str(), F_OK), 0);
  std::ofstream(temp.Path() + "ZQStockUndo") << "x";
  EXPECT_EQ(temp.DeleteInside(temp.Path() + "ZQStockUndo"), 1);
}

}  // namespace
