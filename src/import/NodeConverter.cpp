/*
 * Finds a Node.js script, runs it in a child process and turns the outcome into either its output
 * or a sentence for the user. nodeConverterReadFile first checks that the script exists, then
 * calls nodeConverterRun and maps its result to a message. The run reads both pipes in one poll
 * loop under a size cap and a deadline, then reaps the child before choosing a result. No state is
 * kept between calls.
 */
#include "import/NodeConverter.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char **environ;

namespace {

// Uses the monotonic clock, so setting the system time during a run neither shortens nor extends
// the deadline.
double secondsNow() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

// Only the copy beside the program is tested for existence; `built` is returned unchecked, which
// is why nodeConverterReadFile stats the script again.
std::string nodeConverterScript(const char *besideProgram, const char *built) {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    // readlink writes no terminator; the size passed above leaves one byte free for it.
    exe[n] = 0;
    std::string dir(exe);
    // Keeps the trailing slash: "/opt/app/tool" becomes "/opt/app/", ready for the relative path.
    dir.erase(dir.rfind('/') + 1);
    const std::string beside = dir + besideProgram;
    struct stat st;
    if (stat(beside.c_str(), &st) == 0) return beside;
  }
  return built != nullptr ? built : "";
}

NodeConverterRun nodeConverterRun(const std::string &script, const char *path, size_t maxOutput,
                                  double timeLimitSeconds) {
  NodeConverterRun run;
  int toParent[2], errPipe[2];
  // Close-on-exec keeps the pipe ends out of the new process; the dup2 actions below give it plain
  // copies as descriptors 1 and 2.
  if (pipe2(toParent, O_CLOEXEC) != 0) return run;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(toParent[0]);
    close(toParent[1]);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toParent[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string node = "node", scriptArg = script, file = path;
  char *argv[] = {node.data(), scriptArg.data(), file.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "node", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write ends, or read would never report end of file and the loop would
  // not finish by itself.
  close(toParent[1]);
  close(errPipe[1]);
  if (spawned != 0) {
    close(toParent[0]);
    close(errPipe[0]);
    run.result = NODE_CONVERTER_NO_NODE;
    return run;
  }
  std::string errors;
  bool tooLarge = false, timedOut = false;
  pollfd fds[2] = {{toParent[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  char buffer[65536];
  const double deadline = timeLimitSeconds > 0.0 ? secondsNow() + timeLimitSeconds : 0.0;
  while (open > 0) {
    int wait = -1;
    if (timeLimitSeconds > 0.0) {
      const double left = deadline - secondsNow();
      if (left <= 0.0) {
        timedOut = true;
        kill(pid, SIGKILL);
        break;
      }
      // Adding 1 keeps the wait from truncating to zero: 0.0004 s left gives 1.4, so 1 ms rather
      // than a busy loop. The 60000 ceiling keeps the value within int; a longer limit just takes
      // more rounds.
      wait = static_cast<int>(std::min(left * 1000.0 + 1.0, 60000.0));
    }
    if (poll(fds, 2, wait) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got <= 0) {
        if (got < 0 && errno == EINTR) continue;
        close(fds[i].fd);
        // poll skips negative descriptors, so the other pipe can go on alone.
        fds[i].fd = -1;
        --open;
        continue;
      }
      std::string &sink = i == 0 ? run.output : errors;
      // Error text past 4096 bytes is still read but dropped, so a talkative child does not block
      // on a full pipe.
      const size_t cap = i == 0 ? maxOutput : 4096;
      if (sink.size() + static_cast<size_t>(got) > cap) {
        if (i == 0 && !tooLarge) {
          tooLarge = true;
          kill(pid, SIGKILL);
        }
        // Fills up exactly to the cap; later reads append zero bytes while the loop drains to end
        // of file.
        sink.append(buffer, cap - sink.size());
      } else {
        sink.append(buffer, static_cast<size_t>(got));
      }
    }
  }
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd >= 0) close(fds[i].fd);
  }
  int wstatus = 0;
  // Reaps the child so that no zombie remains, retrying when a signal interrupts the wait.
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  // Our own kills come first, since a child ended by SIGKILL has no exit status and would
  // otherwise count as FAILED.
  if (timedOut) {
    run.result = NODE_CONVERTER_TIMED_OUT;
  } else if (tooLarge) {
    run.result = NODE_CONVERTER_TOO_LARGE;
  } else if (WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) {
    // 127 is also how a spawn can report that the program could not be executed, so it counts as a
    // missing node.
    run.result = NODE_CONVERTER_OK;
  } else if (WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 127) {
    run.result = NODE_CONVERTER_NO_NODE;
  } else {
    while (!errors.empty() && (errors.back() == '\n' || errors.back() == '\r')) errors.pop_back();
    // With trailing line ends gone, "Error\nbad header\n" yields "bad header".
    const size_t cut = errors.rfind('\n');
    run.lastError = cut == std::string::npos ? errors : errors.substr(cut + 1);
    run.result = NODE_CONVERTER_FAILED;
  }
  // Partial output never reaches the caller.
  if (run.result != NODE_CONVERTER_OK) run.output.clear();
  return run;
}

bool nodeConverterReadFile(const std::string &script, const char *path, size_t maxOutput, double timeLimitSeconds,
                           const char *name, const char *what, std::string *output, std::string *failure) {
  const std::string converter = std::string("The ") + name + " converter";
  struct stat st;
  if (script.empty() || stat(script.c_str(), &st) != 0) {
    *failure = converter + " is not installed.";
    return false;
  }
  NodeConverterRun run = nodeConverterRun(script, path, maxOutput, timeLimitSeconds);
  switch (run.result) {
    case NODE_CONVERTER_OK:
      *output = std::move(run.output);
      return true;
    case NODE_CONVERTER_NO_START: *failure = converter + " could not be started."; break;
    case NODE_CONVERTER_NO_NODE: *failure = std::string("Node.js is not installed: ") + what + " cannot be read."; break;
    case NODE_CONVERTER_TIMED_OUT: *failure = converter + " took too long and was stopped."; break;
    case NODE_CONVERTER_TOO_LARGE: *failure = converter + "'s output is too large."; break;
    case NODE_CONVERTER_FAILED:
      *failure = std::string("The ") + name + " file could not be read" +
                 (run.lastError.empty() ? std::string(".") : ": " + run.lastError + ".");
      break;
  }
  return false;
}
