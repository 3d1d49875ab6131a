#include "app/DocPost.h"

#include <locale.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "app/ProgramLauncher.h"
#include "app/RegistryReader.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/clsfile.h"
#include "machining/mop.h"
#include "machining/mop_output.h"

const char *const kPostAptCls = "APT CLS";
const char *const kPostCammGl = "ROLAND CAMM-GL";
const char *const kPostTempClsName = "ZQTempAcl.acl";
const char *const kPostFixedCode = "QPCL";

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

size_t lastSeparator(const std::string &path) { return path.find_last_of("/\\"); }

bool fileExists(const std::string &path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool canRead(const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "r");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// The first operation of the ring; null for an empty ring.
const Mop *firstOperation(const Ring *operations) {
  if (!operations || !operations->used) return nullptr;
  const auto *node = static_cast<const RingNode *>(operations->used);
  return *static_cast<Mop *const *>(node->data);
}

int countOperations(const Ring *operations) {
  if (!operations || !operations->used) return 0;
  int n = 0;
  const auto *first = static_cast<const RingNode *>(operations->used);
  const RingNode *node = first;
  do {
    ++n;
    node = node->next;
  } while (node != first);
  return n;
}

// Keeps the wait cursor on for a scope.
class WaitCursor {
public:
  explicit WaitCursor(PostHost *host) : host_(host) { host_->WaitCursor(1); }
  ~WaitCursor() { host_->WaitCursor(0); }
  WaitCursor(const WaitCursor &) = delete;
  WaitCursor &operator=(const WaitCursor &) = delete;

private:
  PostHost *host_;
};

// Busy for a scope.
class BusySection {
public:
  BusySection() { BeginBusy(); }
  ~BusySection() { EndBusy(); }
  BusySection(const BusySection &) = delete;
  BusySection &operator=(const BusySection &) = delete;
};

// Polling slice of the wait for the post-processor.
constexpr int kWaitSliceMs = 100;

void startViewer(PostHost *host, const std::string &viewer, const std::string &path) {
  const std::vector<std::string> args = PostViewerArgs(viewer, path);
  ProgramLauncher *launcher = host->Launcher();
  if (args.size() < 2 || !launcher) return;
  // The viewer runs on its own; nothing waits for it.
  if (const long h = launcher->Start(args, 0)) launcher->Release(h);
}

}  // namespace

std::string PostJoin(const std::string &folder, const std::string &name) {
  if (folder.empty() || name.empty() || isSeparator(folder.back()) || isSeparator(name.front())) return folder + name;
  return folder + "/" + name;
}

std::string PostOutputPath(const DocSettings &s) { return PostJoin(s.outputFolder, s.postOutputFile) + s.postNameExtension; }

std::string PostTempClsPath(const DocSettings &s) { return PostJoin(s.outputFolder, kPostTempClsName); }

std::string PostDefinitionPath(const DocSettings &s) { return PostJoin(s.postFolder, s.postProcessor + ".spm"); }

std::string PostListFilePath(const std::string &outputPath) {
  const size_t dot = outputPath.rfind('.');
  const size_t sep = lastSeparator(outputPath);
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return outputPath + ".lis";
  return outputPath.substr(0, dot) + ".lis";
}

std::vector<std::string> PostCommandArgs(const std::string &programFolder, const std::string &definition,
                                         const std::string &clsPath, const std::string &outputPath,
                                         const std::string &listPath) {
  std::vector<std::string> args{PostJoin(programFolder, "ZQPostC"), definition, clsPath, outputPath, kPostFixedCode};
  if (!listPath.empty()) args.push_back(listPath);
  return args;
}

std::vector<std::string> PostViewerArgs(const std::string &viewer, const std::string &path) {
  std::vector<std::string> args = SplitCommandWords(viewer);
  if (!args.empty()) args.push_back(path);
  return args;
}

std::string PostDateText(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[64] = "";
  if (locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0))) {
    strftime_l(text, sizeof text, "%A, %B %d, %Y", &local, c);
    freelocale(c);
  }
  return text;
}

int PostIsBuiltIn(const std::string &name) { return name == kPostAptCls || name == kPostCammGl ? 1 : 0; }

bool PostShowDialog(PostJob *job, PostHost *host) {
  DocSettings &s = *job->settings;
  bool show = s.showPostDialog == 1;
  if (!show && !PostIsBuiltIn(s.postProcessor)) {
    if (!canRead(PostDefinitionPath(s))) {
      show = true;
    } else {
      // The probe file stays where it was made.
      FILE *probe = std::fopen((s.outputFolder + "/test." + s.postNameExtension).c_str(), "w");
      if (probe) std::fclose(probe);
      else show = true;
    }
  }
  if (!show) {
    std::string name;
    if (const Mop *first = firstOperation(job->operations)) name = first->name;
    for (char &c : name)
      if (isSeparator(c)) c = '-';
    s.postOutputFile = name;
    return true;
  }
  PostSelection selection;
  selection.posts = job->posts;
  selection.path = PostOutputPath(s);
  selection.postName = s.postProcessor;
  selection.doNotShowAgain = s.showPostDialog ? 0 : 1;
  if (!host->SelectPostProcessor(&selection)) return false;
  s.showPostDialog = selection.doNotShowAgain ? 0 : 1;
  s.postProcessor = selection.postName;
  if (selection.path.empty()) {
    host->ErrorCode(ST_FILE_NOT_FOUND);
    return false;
  }
  const std::string &path = selection.path;
  const size_t sep = lastSeparator(path);
  const std::string folder = sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
  const std::string file = sep == std::string::npos ? path : path.substr(sep + 1);
  const size_t dot = file.rfind('.');
  const std::string name = dot == std::string::npos ? file : file.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : file.substr(dot);
  if (!folder.empty()) s.outputFolder = folder;
  if (!name.empty()) s.postOutputFile = name;
  if (!extension.empty()) s.postNameExtension = extension;
  return true;
}

int PostProcess(PostJob *job, PostHost *host) {
  if (!job || !job->settings || !host) return POST_NOTHING;
  if (IsBusy() || countOperations(job->operations) == 0) return POST_NOTHING;
  const std::string date = PostDateText(job->now);
  if (!PostShowDialog(job, host)) return POST_NOTHING;
  WaitCursor cursor(host);
  const DocSettings &s = *job->settings;
  const std::string output = PostOutputPath(s);
  if (output.empty()) {
    host->Message(POST_MSG_NAME_NOT_FOUND);
    return POST_FAILED;
  }
  ::unlink(output.c_str());   // a folder of that name stays and fails the rename
  const std::string temp = PostTempClsPath(s);
  FILE *file = std::fopen(temp.c_str(), "w");
  if (!file) {
    host->ErrorCode(ST_WRITE_FAILED);
    return POST_FAILED;
  }
  int st;
  if (s.postProcessor != kPostCammGl) {
    st = mopWriteClsFile(file, nullptr, &job->box, job->metric, 1, s.outputLinearizedArcs, job->machine, 0,
                         job->operations);
  } else {
    double scale = 0;
    mopGetCammGlScale(job->metric, &scale);
    st = mopWriteCammGlFile(file, job->metric, scale, job->machine, job->operations);
  }
  if (std::ferror(file)) st = ST_WRITE_FAILED;
  if (std::fclose(file) != 0 && st == ST_OK) st = ST_WRITE_FAILED;
  if (st != ST_OK) {
    host->ErrorCode(ST_WRITE_FAILED);
    return POST_FAILED;
  }

  if (PostIsBuiltIn(s.postProcessor)) {
    if (std::rename(temp.c_str(), output.c_str()) != 0) {
      host->ErrorCode(ST_WRITE_FAILED);
      return POST_FAILED;
    }
    if (s.postInteractively && !s.postViewer.empty()) startViewer(host, s.postViewer, output);
    mopSetOutputNames(output.c_str(), date.c_str(), job->operations);
    return POST_DONE;
  }

  if (job->programFolder.empty()) {
    host->ErrorCode(ST_WRITE_FAILED);
    return POST_FAILED;
  }
  const std::string definition = PostDefinitionPath(s);
  if (!canRead(definition)) {
    host->ErrorCode(ST_FILE_NOT_FOUND);
    return POST_FAILED;
  }
  const std::vector<std::string> args = PostCommandArgs(job->programFolder, definition, temp, output,
                                                        job->listing ? PostListFilePath(output) : std::string());
  ProgramLauncher *launcher = host->Launcher();
  const long child = launcher ? launcher->Start(args, 1) : 0;
  if (!child) {
    host->Message(POST_MSG_FAILED);
    return POST_FAILED;
  }
  if (!s.postInteractively) {
    launcher->Release(child);
    host->Message(POST_MSG_BATCH_SUBMITTED);
    mopSetOutputNames(output.c_str(), date.c_str(), job->operations);
    return POST_DONE;
  }

  BusySection busy;
  int state;
  do {
    state = launcher->Wait(child, kWaitSliceMs);
    if (state != 1) break;
  } while (!PollUserAbort());
  if (state != 0) {
    // Aborted (or the state cannot be read): the post-processor runs on and is reaped later.
    launcher->Release(child);
    host->ErrorCode(ST_ABORTED);
    return POST_FAILED;
  }
  if (!fileExists(output)) {
    // No result: the CL file stays for a look, nothing is recorded.
    host->Message(POST_MSG_FAILED);
    return POST_FAILED;
  }
  if (!s.postViewer.empty()) startViewer(host, s.postViewer, output);
  ::unlink(temp.c_str());
  mopSetOutputNames(output.c_str(), date.c_str(), job->operations);
  return POST_DONE;
}

int PostWriteAptSource(const Mop *op, const std::string &path, int metric, int outputLinearizedArcs, PostHost *host) {
  FILE *file = std::fopen(path.c_str(), "w");
  if (!file) {
    host->ErrorCode(ST_WRITE_FAILED);
    return ST_WRITE_FAILED;
  }
  int st = clsWriteApt(1, metric, nullptr, outputLinearizedArcs, nullptr, 0, op, file);
  if (std::fputs("FINI\n", file) < 0 || std::ferror(file)) st = ST_WRITE_FAILED;
  if (std::fclose(file) != 0) st = ST_WRITE_FAILED;
  if (st != ST_OK) {
    host->ErrorCode(ST_WRITE_FAILED);
    return ST_WRITE_FAILED;
  }
  return ST_OK;
}

void PostFindGCodeEditor(RegistryReader *registry, std::string *editor) {
  std::string folder;
  if (!registry || !editor || !registry->ReadString(kDncPackageKey, kDncInstallValue, &folder)) return;
  const std::string path = folder + "Program/xdncedit";
  *editor = fileExists(path) ? path : "xdg-open";
}

std::string PostFindDncProgram(RegistryReader *registry) {
  std::string folder;
  if (!registry || !registry->ReadString(kDncPackageKey, kDncInstallValue, &folder)) return {};
  const std::string path = folder + "Program/XpertDNC32";
  return fileExists(path) ? path : std::string();
}
