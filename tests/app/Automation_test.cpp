/*
 * Checks how outside requests become jobs: text with a batch switch is parsed, fixed-size messages
 * are decoded, a start-up command line is sorted into an action, and a socket channel carries
 * messages between a sender and a polling receiver. The channel test joins these by decoding what
 * arrives and replying with a status that the sender waits for. It runs the receiver in a thread
 * of its own, because sending and polling have to overlap.
 */
#include "app/Automation.h"
#include "app/AutomationChannel.h"

#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(Automation, TheBatchSwitch) {
  struct Case {
    const char *text;
    int found;
    const char *file;
  };
  const Case cases[] = {
      {"-i   /home/m/job.txt", 1, "/home/m/job.txt"},
      {"-i/home/m/job.txt", 1, "/home/m/job.txt"},  // from the third character on
      {"-i", 0, ""},
      {"-i    ", 0, ""},
      {"-i \t job", 1, "\t job"},                    // only blanks are skipped
      {"", 0, ""},
      {"job.txt", 0, ""},
      // The first "-i" anywhere, also inside a folder name.
      {"/home/m/x-images/job.txt", 1, "mages/job.txt"},
      {"run -i a -i b", 1, "a -i b"},
  };
  for (const Case &c : cases) {
    std::string file = "untouched";
    EXPECT_EQ(ParseBatchSwitch(c.text, &file), c.found) << c.text;
    if (c.found) {
      EXPECT_EQ(file, c.file) << c.text;
    }
  }
}

// Pads the text with NULs up to the message size and cuts text that is longer, so a test can build
// a well-formed buffer of a wrong size by passing that size.
std::vector<char> message(const std::string &text, std::size_t size = kAutomationMessageBytes) {
  std::vector<char> m(size, '\0');
  std::memcpy(m.data(), text.data(), std::min(text.size(), size));
  return m;
}

TEST(Automation, MessagesOfTheRightSizeOnly) {
  std::string file;
  // The text is valid in both calls, so only the size can cause the refusal: 1000 is too short and
  // 1025 is one byte too long.
  EXPECT_EQ(AutomationDecode(message("-i   /tmp/job.txt", 1000).data(), 1000, &file), AUTOMATION_WRONG_SIZE);
  EXPECT_EQ(AutomationDecode(message("-i   /tmp/job.txt", 1025).data(), 1025, &file), AUTOMATION_WRONG_SIZE);
  EXPECT_EQ(AutomationDecode(nullptr, 1024, &file), AUTOMATION_WRONG_SIZE);
  EXPECT_EQ(AutomationDecode(message("-i   /tmp/job.txt").data(), 1024, &file), AUTOMATION_RUN);
  EXPECT_EQ(file, "/tmp/job.txt");
  EXPECT_EQ(AutomationDecode(message("-i      ").data(), 1024, &file), AUTOMATION_IGNORED);
  EXPECT_EQ(AutomationDecode(message("").data(), 1024, &file), AUTOMATION_IGNORED);
  EXPECT_EQ(AutomationDecode(message("no switch").data(), 1024, &file), AUTOMATION_IGNORED);
  // No NUL at all: the last byte counts as one.
  std::vector<char> full(1024, 'a');
  // The switch and blank take 3 bytes and the last byte is read as the end, which leaves 1024 - 3
  // - 1 = 1020 letters for the file name.
  full[0] = '-';
  full[1] = 'i';
  full[2] = ' ';
  EXPECT_EQ(AutomationDecode(full.data(), 1024, &file), AUTOMATION_RUN);
  EXPECT_EQ(file, std::string(1020, 'a'));
}

TEST(Automation, TheCommandLineAtStart) {
  struct Case {
    const char *line;
    StartupKind kind;
    const char *path;
  };
  // An "-i" inside a folder name must not turn a part path into a batch job here, although
  // ParseBatchSwitch alone would find it. Endings match in all lower or all upper case, so the
  // mixed "Sdp" starts nothing. Quotes around a path are removed.
  const Case cases[] = {
      {"", STARTUP_NEW, ""},
      {"/parts/shaft.zqp", STARTUP_OPEN, "/parts/shaft.zqp"},
      {"\"/my parts/shaft.zqp\"", STARTUP_OPEN, "/my parts/shaft.zqp"},
      {"/parts/shaft.sdp", STARTUP_OPEN, "/parts/shaft.sdp"},
      {"/parts/SHAFT.SDP", STARTUP_OPEN, "/parts/SHAFT.SDP"},
      {"/parts/flange.stl", STARTUP_OPEN, "/parts/flange.stl"},
      {"/parts/flange.dxf", STARTUP_OPEN, "/parts/flange.dxf"},
      {"/parts/x-images/flange.igs", STARTUP_OPEN, "/parts/x-images/flange.igs"},
      {"-i /jobs/job.txt", STARTUP_BATCH, "/jobs/job.txt"},
      {"-i    ", STARTUP_NOTHING, ""},
      {"/parts/notes.txt", STARTUP_NOTHING, ""},
      {"/parts/shaft.Sdp", STARTUP_NOTHING, ""},
  };
  for (const Case &c : cases) {
    std::string path;
    EXPECT_EQ(StartupActionFor(c.line, &path), c.kind) << c.line;
    EXPECT_EQ(path, c.path) << c.line;
  }
}

TEST(AutomationChannel, ASenderIsAnsweredAfterItsJobAndStrangersAreKeptOut) {
  testsupport::TempDir dir;
  const std::string path = dir.at("run/automation.sock");
  AutomationChannel channel;
  ASSERT_EQ(channel.Open(path), 1);
  // The folder is the user's alone, and a second program cannot take the socket over.
  AutomationChannel second;
  EXPECT_EQ(second.Open(path), 0);

  std::vector<std::string> jobs;
  std::vector<std::size_t> sizes;
  auto serve = [&] {
    // Stops after two messages. The limit of 200 rounds with 5 ms pauses, at least a second in
    // all, lets the thread end and join return even if a message never arrives.
    for (int i = 0; i < 200 && sizes.size() < 2; ++i) {
      channel.Poll([&](const std::vector<char> &data, std::size_t size, AutomationChannel::Reply reply) {
        sizes.push_back(size);
        std::string file;
        if (AutomationDecode(data.data(), size, &file) == AUTOMATION_RUN) {
          jobs.push_back(file);
          reply(0);
        } else {
          reply(-2);
        }
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  std::thread server(serve);
  // 99 is neither of the replies used here, so the check proves that the send stored the
  // receiver's answer.
  int status = 99;
  const std::vector<char> job = message("-i   /tmp/a job.txt");
  EXPECT_EQ(AutomationSend(path, job.data(), job.size(), &status, 5000), 1);
  EXPECT_EQ(status, 0);
  // A message of the wrong size still reaches the handler with its real size. The send therefore
  // returns 1 for delivery, while the refusal comes back separately as status -2.
  const std::vector<char> small = message("-i /tmp/x", 1000);
  EXPECT_EQ(AutomationSend(path, small.data(), small.size(), &status, 5000), 1);
  EXPECT_EQ(status, -2);
  // The vectors are filled by the server thread without a lock and may be read only after this
  // join.
  server.join();
  EXPECT_EQ(jobs, std::vector<std::string>{"/tmp/a job.txt"});
  EXPECT_EQ(sizes, (std::vector<std::size_t>{1024, 1000}));
  channel.Close();
  int unused = 0;
  EXPECT_EQ(AutomationSend(path, job.data(), job.size(), &unused, 100), 0);   // gone with the channel
}

}  // namespace
