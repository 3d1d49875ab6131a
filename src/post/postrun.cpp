/*
 * Runs a post-processing job from the command line to the exit code: one post definition and a
 * list of CL files become an NC program and, if asked for, a list file. PostProcessorMain fills a
 * PostJob and hands it to postRun, which loads the definition, builds the variable table from it,
 * opens the outputs and lets processInputs feed the CL files through. The table's built-in
 * variables are reached through the global g_postVarSlots, which each run fills anew, so two runs
 * must not overlap. Failures travel as negative results, and the NC file is committed or abandoned
 * last.
 */
#include "post/postrun.h"

#include "core/array.h"
#include "core/fileio.h"
#include "core/numtext.h"
#include "core/status.h"
#include "post/MStr.h"
#include "post/PpgTabUtil.h"
#include "post/Tab.h"
#include "post/postblock.h"
#include "post/postenv.h"
#include "post/postrecord.h"
#include "post/ppg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>

namespace {

// Console messages.
constexpr const char *kUsageWrong = "The usage is wrong.";
constexpr const char *kNoMemory = "Memory allocation error.";
constexpr const char *kCannotReadPost = "Cannot read SPM file : \n     ";
constexpr const char *kCannotWriteNc = "Cannot wirte NC file : \n     ";
// Follows a number; a run without translation errors prints "0 variables are failed to translate."
constexpr const char *kFailedToTranslate = " variables are failed to translate.";
constexpr const char *kCannotReadCl = "Cannot read CLS file : \n     ";
constexpr const char *kTranslating = "Now Translating...";
constexpr const char *kNotPosted = " statements could not be posted: the NC program lacks them.";

// Output files are written in large pieces.
constexpr size_t kOutputBuffer = 256 * 1024;

// Copies a path into a field of the record; false when it does not fit.
bool copyPath(char (&field)[1024], const char *path) {
  const size_t n = std::strlen(path);
  // The terminator needs a place too, so a path of 1023 characters fits and one of 1024 does not;
  // the field then keeps its old content.
  if (n >= sizeof field) return false;
  std::memcpy(field, path, n + 1);
  return true;
}

// True when both paths name one existing file.
bool sameFile(const char *a, const char *b) {
  struct stat sa, sb;
  if (!a || !b || stat(a, &sa) != 0 || stat(b, &sb) != 0) return false;
  // Device and inode identify the file, so another spelling, a link or a relative path is still
  // recognised. A file that does not exist yet matches nothing.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// True when the path names the post definition or one of the CL files of the job.
bool isInputFile(const PostJob *job, const char *path) {
  if (sameFile(path, job->postPath)) return true;
  for (int i = 0; job->clFiles && i < job->clFiles->count; ++i) {
    if (sameFile(path, static_cast<const char *>(job->clFiles->data[i]))) return true;
  }
  return false;
}

// The NC path with its extension: the definition's output extension is added when the path has
// none (no '.', a '.' that belongs to a folder name, or a '.' at the end).
std::string withExtension(const std::string &path, const std::string &extension) {
  const size_t dot = path.rfind('.');
  // "prog.tap" stays as it is; with the extension "NC", "prog" and "prog." both become "prog.NC",
  // and "out.d/prog" becomes "out.d/prog.NC" because a separator follows its dot.
  if (dot != std::string::npos && dot + 1 < path.size() && path.find_first_of("\\/", dot + 1) == std::string::npos)
    return path;
  std::string extended = path;
  if (extended.empty() || extended.back() != '.') extended.push_back('.');
  extended += extension;
  return extended;
}

// Processes the CL files and writes the totals and the end macro. The run's result so far is
// updated.
void processInputs(PostJob *job, PostDefinition *post, PostVarTable **table, SafeWriter *nc, FILE *listFile,
                   int *result, PostUnposted *unposted) {
  for (int i = 0; i < job->clFiles->count; ++i) {
    PpgTabUtilUpdateTable(post, PUP_CL_FILE, table);
    const char *path = static_cast<const char *>(job->clFiles->data[i]);
    if (!path || !*path) continue;
    PpgTabUtilSetInputName(path, *table);
    const int processed = postProcessClFile(path, post, *table, nc, listFile, unposted);
    // An unreadable file is noted and the loop goes on. A negative value means no memory: the run
    // stops there, without totals and end macro.
    if (processed == 0) *result = POST_RUN_CL_FAILED;
    if (processed < 0) {
      *result = POST_RUN_NO_MEMORY;
      return;
    }
  }
  const PostVar *errors = g_postVarSlots.var[PVS_TRANS_ERROR];
  const PostVar *warnings = g_postVarSlots.var[PVS_TRANS_WARNING];
  if (errors && warnings) {
    if (errors->intValue > 0) {
      if (listFile) numtextPrint(listFile, "# of error is %d\n", errors->intValue);
      // An earlier failure outranks the count: with one unreadable CL file and 4 errors the result
      // stays -3, while the list file still shows the 4.
      if (*result == 0) *result = errors->intValue;
    }
    if (warnings->intValue > 0 && listFile) numtextPrint(listFile, "# of warning is %d\n\n", warnings->intValue);
    if (unposted && unposted->count > 0 && listFile)
      numtextPrint(listFile, "# of statement not posted is %d\n\n", unposted->count);
  }
  PpgTabUtilUpdateTable(post, PUP_RUN_END, table);
  postWriteEnd(post, *table, nc, listFile);
}

}  // namespace

int postJobCreate(PostJob **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  auto *job = static_cast<PostJob *>(std::calloc(1, sizeof(PostJob)));
  if (!job) return STATUS_ERR(ST_NO_MEMORY);
  if (arrayCreatePtr(25, 5, &job->clFiles) != ST_OK) {
    std::free(job);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  *out = job;
  return ST_OK;
}

void postJobClearInputs(PostJob *job) {
  if (!job || !job->clFiles) return;
  for (int i = 0; i < job->clFiles->count; ++i) std::free(job->clFiles->data[i]);
  arrayClearPtr(job->clFiles);
}

void postJobFree(PostJob **job) {
  if (!job || !*job) return;
  postJobClearInputs(*job);
  arrayFree((*job)->clFiles);
  std::free(*job);
  *job = nullptr;
}

int postRun(PostJob *job, PostUnposted *unposted) {
  if (!job || !job->clFiles) return POST_RUN_BAD_POST;
  int missing = 1, unreadable = 1, badHeader = 1;
  // ppgReadFile does not look at the header line, so the file is checked before it is read.
  ppgCheckFile(job->postPath, &missing, &unreadable, &badHeader);
  if (missing || unreadable || badHeader) return POST_RUN_BAD_POST;
  PostDefinition *post = nullptr;
  if (ppgCreatePost(&post) != ST_OK) return POST_RUN_NO_MEMORY;
  // Defaults go in first, since reading replaces just the values the file names.
  ppgSetDefaults(post);
  const int read = ppgReadFile(job->postPath, 1, post);
  // Results that merely report an older version are not listed here, so a definition in an older
  // format is still used.
  if (read == 0 || read == ST_READ_FAILED || read == ST_NO_MEMORY) {
    ppgFreePost(&post);
    return read == ST_NO_MEMORY ? POST_RUN_NO_MEMORY : POST_RUN_BAD_POST;
  }

  int result = 0;
  PostVarTable *table = nullptr;
  if (PpgTabUtilBuildTable(post, &table, &g_postVarSlots) != 1 ||
      PpgTabUtilBuildInternal(post, &table, &g_postVarSlots) != 1) {
    TabFree(&table);
    ppgFreePost(&post);
    return POST_RUN_NO_MEMORY;
  }
  PpgTabUtilSetPostName(job->postPath, table);
  PpgTabUtilSetInputName(job->ncPath, table);
  PpgTabUtilUpdateTable(post, PUP_RUN_START, &table);
  postNextSequenceNumber(post);

  SafeWriter nc;
  bool ncOpen = false;
  FILE *list = nullptr;
  const std::string ncPath = withExtension(job->ncPath, post->GENERAL.Extension);
  // The NC file never replaces an input of the run.
  if (copyPath(job->ncPath, ncPath.c_str()) && !isInputFile(job, job->ncPath) &&
      safeWriterOpen(job->ncPath, &nc) == ST_OK) {
    ncOpen = true;
    std::setvbuf(nc.file, nullptr, _IOFBF, kOutputBuffer);
  } else {
    result = POST_RUN_NC_FAILED;
  }
  if (ncOpen) {
    // Compared after the NC path has its extension: list "part.nc" and NC "part" with extension
    // "nc" would be one file, so the list goes to "part.nc.lis".
    if (job->listPath[0] && strcasecmp(job->listPath, job->ncPath) == 0) {
      const std::string renamed = std::string(job->listPath) + ".lis";
      if (!copyPath(job->listPath, renamed.c_str())) job->listPath[0] = '\0';
      numtextPrint(stdout, "Change the list file name into %s\n", job->listPath);
    }
    // A list file that cannot be created is left out without a word.
    if (job->listPath[0] && !isInputFile(job, job->listPath)) list = std::fopen(job->listPath, "w");
    if (list) std::setvbuf(list, nullptr, _IOFBF, kOutputBuffer);
    processInputs(job, post, &table, &nc, list, &result, unposted);
  }
  ppgFreePost(&post);
  TabFree(&table);

  if (list) std::fclose(list);
  if (ncOpen) {
    // Without memory the program is incomplete, and the target stays as it was. Other results, an
    // unreadable CL file included, still commit what was written.
    if (result == POST_RUN_NO_MEMORY) {
      safeWriterAbandon(&nc);
    } else {
      // A stream error from the run is handed to the writer before the commit, whose failure
      // replaces the result.
      safeWriterCheck(&nc, std::ferror(nc.file) == 0);
      if (safeWriterCommit(&nc) != ST_OK) result = POST_RUN_NC_FAILED;
    }
  }
  return result;
}

int PostProcessorMain(int argc, char **argv) {
  if (argc < 5 || !argv) {
    numtextPrint(stdout, "%s\n", kUsageWrong);
    return 1;
  }
  const char *postPath = argv[1];
  const char *clPath = argv[2];
  const char *ncPath = argv[3];
  const char *listPath = argc >= 6 ? argv[5] : "";
  numtextPrint(stdout, "\n%s\n\n", kTranslating);

  std::string message;
  // Stands for the paths that set nothing below: the job, the path copy or the array entry could
  // not be created.
  int result = POST_RUN_NO_MEMORY;
  PostUnposted unposted;
  PostJob *job = nullptr;
  if (postJobCreate(&job) == ST_OK) {
    postJobClearInputs(job);
    if (!copyPath(job->postPath, postPath)) {
      result = POST_RUN_BAD_POST;
    } else if (!copyPath(job->ncPath, ncPath)) {
      result = POST_RUN_NC_FAILED;
    } else {
      if (!copyPath(job->listPath, listPath)) job->listPath[0] = '\0';  // too long to be created
      // The array takes over the copy when the append succeeds, and postJobFree releases it;
      // otherwise it is freed here.
      char *copy = MStrDup(clPath);
      if (copy && arrayAppendPtr(copy, job->clFiles) == ST_OK) {
        postEnvApplyDecimalChar();
        result = postRun(job, &unposted);
      } else {
        std::free(copy);
      }
    }
    postJobFree(&job);
  }

  switch (result) {
    case POST_RUN_CL_FAILED: message = std::string(kCannotReadCl) + clPath; break;
    case POST_RUN_BAD_POST: message = std::string(kCannotReadPost) + postPath; break;
    case POST_RUN_NC_FAILED: message = std::string(kCannotWriteNc) + ncPath; break;
    case POST_RUN_NO_MEMORY: message = kNoMemory; break;
    default:
      if (result >= 0) message = std::to_string(result) + kFailedToTranslate;
      break;
  }
  numtextPrint(stdout, "%s\n", message.c_str());
  if (unposted.count > 0) {
    numtextPrint(stdout, "%d%s\n", unposted.count, kNotPosted);
    for (const std::string &s : unposted.named) numtextPrint(stdout, "     %s\n", s.c_str());
    // The count can exceed the number of names kept; the dots show that some are not listed.
    if (size_t(unposted.count) > unposted.named.size()) numtextPrint(stdout, "     ...\n");
  }
  std::fflush(stdout);
  return result >= 0 && unposted.count == 0 ? 0 : 1;
}
