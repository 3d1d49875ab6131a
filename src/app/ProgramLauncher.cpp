#include "app/ProgramLauncher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char **environ;

namespace {

// A finished child is reaped at once; 1 while it runs, 0 once reaped, -1 for a pid not ours.
int reapIfEnded(pid_t pid) {
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return 1;
  return r == pid ? 0 : -1;
}

void sleepMilliseconds(int ms) {
  timespec t{ms / 1000, long(ms % 1000) * 1000000L};
  while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

}  // namespace

PosixProgramLauncher::~PosixProgramLauncher() {
  ReapReleased();
  // What still runs is left to run; the system reaps it once this process has gone.
}

long PosixProgramLauncher::Start(const std::vector<std::string> &argv, int hidden) {
  ReapReleased();
  if (argv.empty() || argv[0].empty()) return 0;
  std::vector<char *> args;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return 0;
  if (hidden) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0 || pid <= 0) return 0;
  running_.push_back(pid);
  return long(pid);
}

int PosixProgramLauncher::Wait(long handle, int milliseconds) {
  const auto it = std::find(running_.begin(), running_.end(), pid_t(handle));
  if (it == running_.end()) return -1;
  constexpr int kSlice = 5;
  for (int waited = 0;; waited += kSlice) {
    const int state = reapIfEnded(*it);
    if (state != 1) {
      running_.erase(it);
      return state;
    }
    if (waited >= milliseconds) return 1;
    sleepMilliseconds(std::min(kSlice, milliseconds - waited));
  }
}

void PosixProgramLauncher::Release(long handle) {
  const auto it = std::find(running_.begin(), running_.end(), pid_t(handle));
  if (it == running_.end()) return;
  released_.push_back(*it);
  running_.erase(it);
  ReapReleased();
}

void PosixProgramLauncher::ReapReleased() {
  released_.erase(std::remove_if(released_.begin(), released_.end(), [](pid_t p) { return reapIfEnded(p) != 1; }),
                  released_.end());
}

std::vector<std::string> SplitCommandWords(const std::string &line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}
