/*
 * Carries automation messages between programs of one user over a Unix stream socket. A message is
 * a four-byte little-endian length and its data, and the answer is a four-byte status. Open has to
 * succeed before Poll does anything; Poll then takes the connections that are waiting, passes each
 * message to the handler and returns. AutomationSend is the other end and waits for the answer. A
 * connection stays open until its reply is called or the last copy of that reply is gone.
 */
#include "app/AutomationChannel.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/Automation.h"

namespace {

constexpr int kReadTimeoutMs = 1000;
constexpr std::size_t kLargestMessage = 64 * 1024;

bool fillAddress(const std::string &path, sockaddr_un *addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  // The path needs room for its NUL, so a length equal to the size of sun_path is already too
  // long.
  if (path.empty() || path.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Reads exactly n bytes, waiting at most timeoutMs for each part.
bool readFull(int fd, void *data, std::size_t n, int timeoutMs) {
  char *p = static_cast<char *>(data);
  while (n > 0) {
    pollfd pfd{fd, POLLIN, 0};
    // A timeout (0) and an error (below 0) both give up. The limit starts anew after each part, so
    // the whole read may take longer than timeoutMs.
    if (::poll(&pfd, 1, timeoutMs) <= 0) return false;
    const ssize_t got = ::read(fd, p, n);
    // A read of 0 means the other end closed before all the bytes came; an interrupted read goes
    // back to the poll.
    if (got <= 0) {
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      return false;
    }
    p += got;
    n -= std::size_t(got);
  }
  return true;
}

bool writeFull(int fd, const void *data, std::size_t n) {
  const char *p = static_cast<const char *>(data);
  while (n > 0) {
    // Without MSG_NOSIGNAL, writing to a peer that has gone would raise SIGPIPE, which ends the
    // process by default; with it the call just fails.
    const ssize_t put = ::send(fd, p, n, MSG_NOSIGNAL);
    if (put <= 0) {
      if (put < 0 && errno == EINTR) continue;
      return false;
    }
    p += put;
    n -= std::size_t(put);
  }
  return true;
}

// Low byte first, whatever the machine's own order: 1024 is 0x400 and becomes 00 04 00 00.
void putLE32(unsigned char *b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint32_t getLE32(const unsigned char *b) {
  return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
}

// A folder of ours only: made 0700, and refused when it belongs to someone else or others may
// write into it.
bool privateFolder(const std::string &folder) {
  ::mkdir(folder.c_str(), 0700);
  struct stat st {};
  // The result of mkdir is not looked at, since the folder usually exists already; this test
  // decides. lstat does not follow a symbolic link, so a link in the folder's place is no
  // directory and is refused.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  // A folder of ours with wider rights is narrowed, and refused if that fails: 0755 & 0077 is
  // 0055, so it is set to 0700.
  if ((st.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return false;
  return true;
}

}  // namespace

std::string AutomationSocketPath() {
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime == '/') return std::string(runtime) + "/spindara/automation.sock";
  // The user id keeps the fallback folders of different users apart.
  return "/tmp/spindara-" + std::to_string(::getuid()) + "/automation.sock";
}

int AutomationChannel::Open(const std::string &path) {
  // Any channel already open is given up first. The members are set only at the very end, so after
  // a failure the channel is closed.
  Close();
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || !privateFolder(path.substr(0, slash))) return 0;
  sockaddr_un addr;
  if (!fillAddress(path, &addr)) return 0;
  // Another program still listening keeps its socket; a stale one is replaced.
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe >= 0) {
    // Connecting succeeds only while someone listens; a socket file left behind by a program that
    // ended refuses.
    const bool live = ::connect(probe, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::close(probe);
    if (live) return 0;
  }
  ::unlink(path.c_str());
  // Non-blocking, so that accept4 in Poll returns at once when nobody is waiting.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return 0;
  // bind creates the socket file, and the mask keeps group and others out of it from the start.
  // The mask holds for the whole process, so it is put back right after.
  const mode_t old = ::umask(0077);
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
  ::umask(old);
  if (!bound || ::listen(fd, 8) != 0) {
    ::close(fd);
    return 0;
  }
  fd_ = fd;
  path_ = path;
  return 1;
}

void AutomationChannel::Close() {
  // The file is removed only when this channel holds the socket; closing one that never opened
  // leaves another program's socket alone.
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  fd_ = -1;
  path_.clear();
}

void AutomationChannel::Poll(const Handler &handle) {
  if (fd_ < 0) return;
  for (;;) {
    const int conn = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) return;
    // Only our own user may hand us work.
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(conn, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
      ::close(conn);
      continue;
    }
    unsigned char head[4];
    if (!readFull(conn, head, 4, kReadTimeoutMs)) {
      ::close(conn);
      continue;
    }
    const std::size_t declared = getLE32(head);
    // Messages of another size are read too (and answered); a size past any sensible message
    // is refused unread.
    if (declared > kLargestMessage) {
      ::close(conn);
      continue;
    }
    std::vector<char> data;
    // A length of 0 is a message too: the handler gets it with empty data.
    if (declared > 0) {
      data.resize(declared);
      if (!readFull(conn, data.data(), declared, kReadTimeoutMs)) {
        ::close(conn);
        continue;
      }
    }
    // The descriptor is shared by all copies of the reply. If they all go without an answer, the
    // deleter closes the connection and the sender's wait ends.
    auto socket = std::shared_ptr<int>(new int(conn), [](int *fd) {
      if (*fd >= 0) ::close(*fd);
      delete fd;
    });
    Reply reply = [socket](int status) {
      // The first call answers, closes and stores -1, so further calls do nothing.
      if (*socket < 0) return;
      unsigned char answer[4];
      putLE32(answer, std::uint32_t(status));
      writeFull(*socket, answer, 4);
      ::close(*socket);
      *socket = -1;
    };
    if (handle) {
      handle(data, declared, reply);
    } else {
      reply(0);
    }
  }
}

int AutomationSend(const std::string &path, const void *data, std::size_t size, int *status, int timeoutMs) {
  sockaddr_un addr;
  // The length has to fit the four-byte field in front of the data.
  if (!fillAddress(path, &addr) || size > 0xFFFFFFFFu) return 0;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
  unsigned char head[4];
  putLE32(head, std::uint32_t(size));
  // After a failed step the later ones are skipped, yet the close below is always reached. *status
  // is written only when the whole exchange worked.
  ok = ok && writeFull(fd, head, 4) && (size == 0 || writeFull(fd, data, size));
  unsigned char answer[4];
  ok = ok && readFull(fd, answer, 4, timeoutMs);
  ::close(fd);
  if (ok && status) *status = int(getLE32(answer));
  return ok ? 1 : 0;
}
