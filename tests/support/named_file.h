#pragma once
// A named temporary file holding given bytes, for readers that take a path; removed on scope exit.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace testsupport {

struct NamedFile {
  std::string path;
  // `suffix` ends the name (an extension such as ".stl").
  NamedFile(const std::string &bytes, const std::string &suffix) {
    std::string name = "/tmp/spindaraXXXXXX" + suffix;
    const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
    EXPECT_GE(fd, 0);
    if (fd < 0) return;
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    path = name;
  }
  ~NamedFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
  NamedFile(const NamedFile &) = delete;
  NamedFile &operator=(const NamedFile &) = delete;
  const char *c_str() const { return path.c_str(); }
};

}  // namespace testsupport
