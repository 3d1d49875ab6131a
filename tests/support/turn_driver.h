#pragma once
// Running lathe drivers in tests: a recording host, the log file, the driver's list read back as
// records and moves, distances to a profile polyline, and the road to an NC program (the list
// written as a CL file and posted with the console post-processor).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/bs.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/Machine.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/mop_output.h"
#include "machining/ttool.h"
#include "support/trace_build.h"
#include "turning/TPath.h"

namespace testsupport {

// Records what a driver tells the host.
struct RecordingHost : HostServices {
  int busyBegun = 0;
  std::vector<std::string> warnings;
  HostServices *previous = nullptr;
  RecordingHost() { previous = hostInstall(this); }
  ~RecordingHost() override { hostInstall(previous); }
  RecordingHost(const RecordingHost &) = delete;
  RecordingHost &operator=(const RecordingHost &) = delete;
  void busyChanged(bool busy) override { busyBegun += busy ? 1 : 0; }
  void showMessage(int kind, const char *text) override {
    if (kind == HOST_MESSAGE_WARNING) warnings.push_back(text);
  }
};

// A lathe driver's inputs owned for a test: the insert (made by the test), the parameter records,
// the three clearance levels, one part and one stock profile, and the list written to.
struct DriverJob {
  TurnTool *tool = nullptr;
  TurnCutParams cut{};
  TurnEngRetParams engRet{};
  MopFeeds feeds{};
  ClearancePlane od{}, id{}, face{};
  OwnedList part;
  OwnedList stock;
  ClsList *cls = nullptr;

  DriverJob(const std::vector<P> &partProfile, const std::vector<P> &stockProfile)
      : part({partProfile}), stock({stockProfile}) {}
  ~DriverJob() {
    ttoolFree(&tool);
    clsFree(&cls);
  }
  DriverJob(const DriverJob &) = delete;
  DriverJob &operator=(const DriverJob &) = delete;

  // All three clearance levels `distance` beyond the stock.
  void clearStockBy(double distance) {
    for (ClearancePlane *c : {&od, &id, &face}) {
      c->mode = 2;
      c->stockDistance = distance;
    }
  }
  // The driver run on the job's inputs, without a stock model.
  template <class Driver>
  int call(Driver driver) {
    return driver(nullptr, tool, &cut, &engRet, &feeds, &od, &id, &face, part.list, stock.list, cls);
  }
};

// The log file of the test, read back without the time stamps.
struct LogFile {
  std::string path;
  LogFile() {
    char name[] = "/tmp/turnlogXXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path = name;
    hostSetLogPath(path.c_str());
  }
  ~LogFile() {
    hostSetLogPath(nullptr);
    std::remove(path.c_str());
  }
  LogFile(const LogFile &) = delete;
  LogFile &operator=(const LogFile &) = delete;
  std::vector<std::string> texts() const {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
      const size_t colon = line.find(": ");
      out.push_back(colon == std::string::npos ? line : line.substr(colon + 2));
    }
    return out;
  }
};

// One point record of the list with the motion type in force.
struct Move {
  int motion;
  double x, y, z;
};

// The list as records: "W" post word, "M" motion, "G" point, "C" circle, "D" dwell, "Y" cycle,
// other types by number; the points with their motion types; the post words as major/minor.
struct Listing {
  std::string kinds;
  std::vector<Move> moves;
  std::vector<int> motions;
  std::vector<std::string> words;
};

inline Listing listingOf(const ClsList *cls) {
  Listing out;
  auto *head = static_cast<ClsRecord *>(cls->records);
  if (!head) return out;
  int motion = 0;
  const ClsRecord *r = head;
  do {
    switch (r->type) {
      case CLS_POST_WORD: {
        out.kinds += 'W';
        const auto *w = static_cast<const ClsPostWord *>(r->payload);
        out.words.push_back(std::string(w->major) + "/" + w->minor);
        break;
      }
      case CLS_MOTION:
        out.kinds += 'M';
        motion = r->motion;
        out.motions.push_back(motion);
        break;
      case CLS_GOTO: {
        out.kinds += 'G';
        const auto *g = static_cast<const ClsGoto *>(r->payload);
        out.moves.push_back({motion, g->x, g->y, g->z});
        break;
      }
      case CLS_CIRCLE: out.kinds += 'C'; break;
      case CLS_DWELL: out.kinds += 'D'; break;
      case CLS_CYCLE: out.kinds += 'Y'; break;
      default: out.kinds += std::to_string(r->type); break;
    }
    r = r->next;
  } while (r != head);
  return out;
}

// Runs of consecutive cut points (motion 101): the passes as written.
inline std::vector<std::vector<Move>> cutRuns(const Listing &l) {
  std::vector<std::vector<Move>> runs;
  bool open = false;
  for (const Move &m : l.moves) {
    if (m.motion != MOTION_CUT) {
      open = false;
      continue;
    }
    if (!open) runs.emplace_back();
    runs.back().push_back(m);
    open = true;
  }
  return runs;
}

// XY distance from a point to a polyline.
inline double polylineDistance(const std::vector<P> &line, double x, double y) {
  double best = 1e300;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const double ax = line[i].x, ay = line[i].y, dx = line[i + 1].x - ax, dy = line[i + 1].y - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0.0;
    t = std::fmax(0.0, std::fmin(1.0, t));
    best = std::fmin(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
  }
  return best;
}

inline std::vector<P> runAsPolyline(const std::vector<Move> &run) {
  std::vector<P> line;
  for (const Move &m : run) line.push_back({m.x, m.y});
  return line;
}

inline std::string slurpFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What posting gave: the exit code of the post-processor, the NC program and its listing.
struct Posted {
  int exitCode = -1;
  std::string cl, program, listing;
};

// Writes the operations as a CL file (tool-change point (100, 0, 150)) and posts it with the
// post definition; the files are removed afterwards. Empty when the post-processor is missing.
inline Posted postOperations(const char *postProcessor, const std::string &postDefinition, MopList *ops,
                             const BBox &stockBox) {
  Posted out;
  MachineDef machine{};
  machine.toolChangePoint = {100, 0, 150};
  char dirName[] = "/tmp/spindara_turn_XXXXXX";
  if (!mkdtemp(dirName)) return out;
  const std::string dir = dirName, cls = dir + "/job.cls", nc = dir + "/job", list = dir + "/job.lis";
  EXPECT_EQ(mopSaveClsFile(cls.c_str(), &stockBox, 1, 0, 0, &machine, 0, ops), ST_OK);
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stdout)) _exit(126);
    execl(postProcessor, postProcessor, postDefinition.c_str(), cls.c_str(), nc.c_str(), "ABCD", list.c_str(),
          static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) out.exitCode = WEXITSTATUS(status);
  out.cl = slurpFile(cls);
  out.program = slurpFile(nc + ".NC");
  out.listing = slurpFile(list);
  std::filesystem::remove_all(dir);
  return out;
}

// Finds the words in the text in this order; the first one missing fails with the text.
inline void expectInOrder(const std::string &text, const std::vector<std::string> &words) {
  size_t from = 0;
  for (const std::string &word : words) {
    const size_t found = text.find(word, from);
    ASSERT_NE(found, std::string::npos) << word << "\n" << text;
    from = found + word.size();
  }
}

}  // namespace testsupport
