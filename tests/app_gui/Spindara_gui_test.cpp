// The built program on a display: start and quit, the installation check, a batch job handed
// over by a second process. Message boxes are recorded to a file, never waited for.
#include "app/Automation.h"
#include "app/AutomationChannel.h"
#include "app/DocSettings.h"
#include "app/keltDoc1.h"
#include "model/MDataBase.h"
#include "support/trace_build.h"

#include "support/tmpdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Runs the program as a child process and judges it from outside, by its exit code, socket,
// message log, settings file and the files it leaves or deletes. ProgramRun points the child at
// private folders through its environment. A test prepares its files, calls Start, usually
// WaitReady, sends messages over the socket, then Terminate and Wait. Settings and messages are
// read after Wait, when the child has finished writing. The expected setting keys and the part
// files come from the document code linked into this test process.
extern char **environ;

namespace {

using namespace std::chrono_literals;

// One run of the program with its own config, temporary and runtime folders.
class ProgramRun {
public:
  explicit ProgramRun(const std::string &program = SPINDARA1_0_PATH) : program_(program) {
    for (const char *sub : {"config", "tmp", "run"}) std::filesystem::create_directories(dir.at(sub));
    // The XDG rules want a runtime folder open to its owner alone, whatever the umask gave it.
    std::filesystem::permissions(dir.at("run"), std::filesystem::perms::owner_all);
  }
  ~ProgramRun() {
    // A positive pid_ means a child not yet collected, for example after a failed assertion or a
    // timed-out Wait. The check matters: kill with -1 would signal every process this user may
    // signal. The child is dead before the member dir is destroyed.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  void Start(const std::vector<std::string> &args = {}) {
    std::vector<std::string> env;
    // Inherited values of these variables are left out before the new ones are appended; with two
    // entries of one name the child would normally find the first, the inherited one.
    for (char **e = environ; *e; ++e) {
      const std::string var = *e;
      if (var.rfind("XDG_CONFIG_HOME=", 0) == 0 || var.rfind("TMPDIR=", 0) == 0 ||
          var.rfind("XDG_RUNTIME_DIR=", 0) == 0 || var.rfind("SPINDARA_MESSAGE_LOG=", 0) == 0 ||
          var.rfind("LSAN_OPTIONS=", 0) == 0) {
        continue;
      }
      env.push_back(var);
    }
    env.push_back("XDG_CONFIG_HOME=" + dir.at("config"));
    env.push_back("TMPDIR=" + dir.at("tmp"));
    env.push_back("XDG_RUNTIME_DIR=" + dir.at("run"));
    env.push_back("SPINDARA_MESSAGE_LOG=" + dir.at("messages.log"));
    // Leaks inside the system's GUI libraries, by library name.
    env.push_back(std::string("LSAN_OPTIONS=suppressions=") + SPINDARA_LSAN_SUPPRESSIONS);
    std::vector<std::string> argv{program_};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char *> cargv, cenv;
    // The pointers refer into the strings of argv and env, so both vectors must be complete by
    // now; a later push_back could move the strings. Both pointer arrays end in a null, as
    // posix_spawn requires.
    for (std::string &a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (std::string &e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    // posix_spawn returns the error number itself, not -1 with errno set.
    ASSERT_EQ(posix_spawn(&pid_, program_.c_str(), nullptr, nullptr, cargv.data(), cenv.data()), 0);
  }

  std::string Socket() const { return dir.at("run") + "/spindara/automation.sock"; }

  // Waits until the program listens for automation messages (its frame is up).
  bool WaitReady() const {
    for (auto until = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < until;) {
      if (std::filesystem::exists(Socket())) return true;
      if (Exited()) return false;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // The exit code, or -1 when it did not end in time (or ended by a signal).
  int Wait(std::chrono::seconds limit = 60s) {
    for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
      int status = 0;
      // With WNOHANG the result is 0 while the child runs and its pid once it has ended, which
      // also collects it.
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        // A collected pid may be given to another process, so it is forgotten here. After a
        // timeout it stays set and the destructor kills the child.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(50ms);
    }
    return -1;
  }

  // Call this only between Start and a successful Wait, while pid_ names a live or uncollected
  // child.
  void Terminate() const { ::kill(pid_, SIGTERM); }

  std::vector<std::string> Messages() const {
    std::vector<std::string> lines;
    // A log that was never created reads as no messages, because getline fails at once.
    std::ifstream in(dir.at("messages.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The keys of the profile's [Settings] group.
  std::set<std::string> SettingsKeys() const {
    std::set<std::string> keys;
    std::ifstream in(dir.at("config") + "/Tarnwick Corporation/Spindara 1.0.ini");
    bool inSettings = false;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line[0] == '[') {
        // Any other heading ends the group, so keys of later groups are not counted.
        inSettings = line == "[Settings]";
      } else if (inSettings && line.find('=') != std::string::npos) {
        // The key ends at the first equals sign: "a=b=c" gives "a".
        keys.insert(line.substr(0, line.find('=')));
      }
    }
    return keys;
  }

  testsupport::TempDir dir;

private:
  bool Exited() const {
    int status = 0;
    return ::waitpid(pid_, &status, WNOHANG | WNOWAIT) == pid_;
  }

  std::string program_;
  pid_t pid_ = -1;
};

class SpindaraGui : public ::testing::Test {
protected:
  void SetUp() override {
    const char *display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as none. The variable is enough here, since this process opens no
    // window itself.
    if (!display || !*display) GTEST_SKIP() << "no display: run the tests under xvfb-run -a";
  }
};

// Every key the document writes for its defaults.
std::set<std::string> defaultKeys() {
  // A profile that only records: Read finds nothing and Write keeps the key and drops the value.
  // Since the list comes from DocSettingsWrite itself, a newly written setting is expected without
  // any change here.
  struct Keys : SettingsProfile {
    std::set<std::string> keys;
    int Read(const char *, std::string *) override { return 0; }
    void Write(const char *key, const std::string &) override { keys.insert(key); }
  } profile;
  DocSettingsWrite(&profile, DocSettings{}, DocFeeds{});
  return profile.keys;
}

TEST_F(SpindaraGui, StartsOnAnEmptyConfigAndQuitsWritingEverySetting) {
  ProgramRun run;
  run.Start();
  ASSERT_TRUE(run.WaitReady());
  run.Terminate();
  EXPECT_EQ(run.Wait(), 0);
  const std::set<std::string> written = run.SettingsKeys();
  // A set counts 0 or 1, and the key is printed so a failure names the missing setting.
  for (const std::string &key : defaultKeys()) EXPECT_EQ(written.count(key), 1u) << key;
  EXPECT_EQ(written.count("QuorvaneBars"), 1u);
  // The private temporary folder is gone, and with it the log.
  EXPECT_TRUE(std::filesystem::is_empty(run.dir.at("tmp")));
  EXPECT_FALSE(std::filesystem::exists(run.Socket()));
  EXPECT_TRUE(run.Messages().empty());
}

TEST_F(SpindaraGui, WithoutItsDataTablesItSaysSoAndOpensNoFrame) {
  testsupport::TempDir bare;
  const std::string program = bare.at("Spindara1_0");
  // The program must stand alone in its folder. A hard link has no other path to lead back to, as
  // a symbolic link would, but it fails across file systems, hence the copy.
  if (::link(SPINDARA1_0_PATH, program.c_str()) != 0) {
    std::filesystem::copy_file(SPINDARA1_0_PATH, program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  }
  ProgramRun run(program);
  run.Start();
  EXPECT_NE(run.Wait(), 0);
  const std::vector<std::string> messages = run.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0],
            "error\tSpindara 1.0\tCorrupt installation - cannot find installation directory!  Please install product "
            "again.");
  EXPECT_FALSE(std::filesystem::exists(run.Socket()));
  EXPECT_TRUE(std::filesystem::is_empty(run.dir.at("tmp")));
}

std::vector<char> automationMessage(const std::string &text, std::size_t size = kAutomationMessageBytes) {
  std::vector<char> m(size, '\0');
  // At most size - 1 bytes are copied, so the text always ends in a zero: a 1000-byte message
  // holds up to 999 characters.
  std::memcpy(m.data(), text.data(), std::min(text.size(), size - 1));
  return m;
}

TEST_F(SpindaraGui, ASecondProcessHandsItABatchJob) {
  ProgramRun run;
  const std::string job = run.dir.at("job with blanks.txt");
  // The job names no part file, so it tests the hand-over and the deletion of the control file
  // alone.
  std::ofstream(job) << "[InputFiles]\nOverwritePart := yes\nControlFileDelete := yes\n";
  run.Start();
  ASSERT_TRUE(run.WaitReady());

  // 99 is none of the expected results, so a status that was never filled in shows up.
  int status = 99;
  const std::vector<char> message = automationMessage("-i   " + job);
  ASSERT_EQ(AutomationSend(run.Socket(), message.data(), message.size(), &status, 30000), 1);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(std::filesystem::exists(job));   // the job deleted its control file

  const std::vector<char> blanks = automationMessage("-i      ");
  ASSERT_EQ(AutomationSend(run.Socket(), blanks.data(), blanks.size(), &status, 30000), 1);
  EXPECT_EQ(status, 1);   // no job in it
  // The text is the same as in the first message and only the length differs, which gives -2
  // instead of a job result.
  const std::vector<char> wrong = automationMessage("-i   " + job, 1000);
  ASSERT_EQ(AutomationSend(run.Socket(), wrong.data(), wrong.size(), &status, 30000), 1);
  EXPECT_EQ(status, -2);

  run.Terminate();
  EXPECT_EQ(run.Wait(), 0);
  // One line for all three messages. The comparison is exact, so the spelling has to stay as the
  // program has it.
  EXPECT_EQ(run.Messages(),
            std::vector<std::string>{"info\tSpindara 1.0\tUnkown Message:  Quorvane is unable to process this message!"});
}

// A part file of one line, written by a document of this process.
void writePart(const std::string &path) {
  CKeltDoc doc;
  doc.DataBase()->AddCurve(new MCurve(testsupport::traceOf({{0, 0, 0}, {1, 0, 0}}), doc.DataBase()));
  // ASSERT_EQ returns from the function it stands in, which is why this helper is void.
  ASSERT_EQ(doc.SavePart(path), 0);
}

TEST_F(SpindaraGui, BatchJobsFromTheCommandLineAndTheSocketOpenAndDeleteTheirFiles) {
  ProgramRun run;
  const std::string first = run.dir.at("first.sdp"), second = run.dir.at("second.sdp");
  writePart(first);
  writePart(second);
  const std::string job = run.dir.at("job.txt"), socketJob = run.dir.at("socket job.txt");
  std::ofstream(job) << "[InputFiles]\nPartFileName := " << first << "\nPartFileDelete := yes\n";
  // This job varies the form: its lines end in CR LF, and YES in capitals counts as yes while Y
  // does not. The first job uses plain line feeds.
  std::ofstream(socketJob) << "[InputFiles]\r\nPartFileName := " << second
                           << "\r\nPartFileDelete := Y\r\nControlFileDelete := YES\r\n";
  run.Start({"-i", job});
  ASSERT_TRUE(run.WaitReady());
  int status = 99;
  const std::vector<char> message = automationMessage("-i   " + socketJob);
  ASSERT_EQ(AutomationSend(run.Socket(), message.data(), message.size(), &status, 30000), 1);
  EXPECT_EQ(status, 0);
  // The second part was opened last, so the question on closing names it and not the first.
  run.Terminate();
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_FALSE(std::filesystem::exists(first)) << "PartFileDelete yes";
  EXPECT_TRUE(std::filesystem::exists(job)) << "no ControlFileDelete";
  EXPECT_TRUE(std::filesystem::exists(second)) << "PartFileDelete Y is not yes";
  EXPECT_FALSE(std::filesystem::exists(socketJob));
  // Both parts opened without a message; the opened part counts as changed, so closing asks.
  EXPECT_EQ(run.Messages(), std::vector<std::string>{"question\tSpindara 1.0\tSave changes to " + second + "?"});
}

}  // namespace
