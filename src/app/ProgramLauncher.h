#pragma once
// Starting outside programs: the post-processor, the result viewer, the editor. A program is
// started with an argument vector (argv[0] the program, every path one argument), never through
// a shell. The document's launcher runs on wxExecute; the POSIX one serves tests and console use.

#include <sys/types.h>

#include <string>
#include <vector>

class ProgramLauncher {
public:
  virtual ~ProgramLauncher() = default;
  // Starts argv[0] (looked up on PATH when it holds no slash) with the other arguments. `hidden`
  // starts it without a window and with its console output discarded. A handle above 0, or 0 when
  // the program could not be started.
  virtual long Start(const std::vector<std::string> &argv, int hidden) = 0;
  // Waits at most `milliseconds` for the program to end: 1 while it still runs, 0 once it ended,
  // -1 when its state cannot be read (an unknown handle).
  virtual int Wait(long handle, int milliseconds) = 0;
  // Forgets the handle; a program still running is reaped when it ends.
  virtual void Release(long handle) = 0;
};

// posix_spawnp with waitpid. A released program that still runs is reaped by a later call (or
// at destruction when it has ended by then).
class PosixProgramLauncher : public ProgramLauncher {
public:
  ~PosixProgramLauncher() override;
  long Start(const std::vector<std::string> &argv, int hidden) override;
  int Wait(long handle, int milliseconds) override;
  void Release(long handle) override;
  // Programs released while running and not yet reaped.
  int PendingCount() const { return int(released_.size()); }

private:
  void ReapReleased();
  std::vector<pid_t> running_, released_;
};

// A command line split into words once: blanks separate words, double quotes group a word with
// blanks in it (the quotes are dropped). No other character is special.
std::vector<std::string> SplitCommandWords(const std::string &line);
