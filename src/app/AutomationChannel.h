#pragma once
// The local channel through which another program of the same user hands the running program
// a batch job: a Unix socket in a user-only folder under $XDG_RUNTIME_DIR. A sender writes the
// message size (4 bytes, little-endian) and the message, then waits for a 4-byte status that
// comes once the job has run.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// $XDG_RUNTIME_DIR/spindara/automation.sock, else /tmp/spindara-<uid>/automation.sock.
std::string AutomationSocketPath();

class AutomationChannel {
public:
  using Reply = std::function<void(int status)>;
  // The message bytes and their count (messages past 64 KiB are refused unread).
  using Handler = std::function<void(const std::vector<char> &data, std::size_t declaredSize, Reply reply)>;

  AutomationChannel() = default;
  ~AutomationChannel() { Close(); }
  AutomationChannel(const AutomationChannel &) = delete;
  AutomationChannel &operator=(const AutomationChannel &) = delete;

  // Listens on the path; its folder is made user-only. A socket that nobody answers is stale
  // and replaced; one that answers belongs to another running program (0).
  int Open(const std::string &path);
  void Close();
  const std::string &Path() const { return path_; }
  // Takes every waiting sender's message and hands it over; never blocks for long.
  void Poll(const Handler &handle);

private:
  int fd_ = -1;
  std::string path_;
};

// Sends one message and waits for the status (up to timeoutMs for the answer). 1 and the
// status on success, else 0.
int AutomationSend(const std::string &path, const void *data, std::size_t size, int *status, int timeoutMs);
