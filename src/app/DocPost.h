#pragma once
// Posting: the selected operations go into a temporary CL file beside the output, which either
// becomes the result (the two built-in posts) or goes through the post-processor ZQPostC; the
// result opens in the user's viewer. The document supplies the values and a PostHost for the
// dialog, the messages and the outside programs, so the whole road runs without a window.

#include <ctime>
#include <string>
#include <vector>

#include "app/DocSettings.h"
#include "core/bs.h"
#include "core/ring.h"

struct MachineDef;
struct Mop;
class ProgramLauncher;

// The names of the two built-in posts.
extern const char *const kPostAptCls;    // "APT CLS": the CL file is the result
extern const char *const kPostCammGl;    // "ROLAND CAMM-GL": the desk mill's plotter language
// The name of the temporary CL file in the output folder.
extern const char *const kPostTempClsName;
// The fourth argument ZQPostC requires and ignores: the same for every posting.
extern const char *const kPostFixedCode;

enum : int {
  POST_MSG_NAME_NOT_FOUND = 61480,   // "File of specified filename not found!"
  POST_MSG_NO_VERIFIER = 61487,
  POST_MSG_NO_TOOLPATH = 61494,
  POST_MSG_FAILED = 62032,           // the post-processor did not give a result
  POST_MSG_BATCH_SUBMITTED = 62129,
  POST_MSG_OPTIONS_CAPTION = 62130,
  POST_MSG_SELECT_CAPTION = 62131,
  POST_MSG_UNDER_CONSTRUCTION = 62136,
};

// What the Select Post-Processor page shows and gives back.
struct PostSelection {
  std::vector<std::string> posts;   // the post list offered
  std::string path;                 // the full output path
  std::string postName;             // the chosen post
  int doNotShowAgain = 0;
};

// What a posting asks of the program.
class PostHost {
public:
  virtual ~PostHost() = default;
  // The Select Post-Processor dialog on the selection: 1 on OK (the selection updated), 0 on Cancel.
  virtual int SelectPostProcessor(PostSelection *selection) = 0;
  virtual void Message(int stringId) = 0;
  virtual void ErrorCode(int status) = 0;
  virtual void WaitCursor(int /*on*/) {}
  virtual ProgramLauncher *Launcher() = 0;
};

// One posting's inputs. `settings` is read and updated by the dialog decision.
struct PostJob {
  DocSettings *settings = nullptr;
  std::vector<std::string> posts;    // the post list ("APT CLS", "ROLAND CAMM-GL", then the .spm titles)
  const Ring *operations = nullptr;  // Mop pointers in machining order
  std::string programFolder;         // where ZQPostC lives
  int listing = 0;                   // the "Output Listing Files" option
  int metric = 0;
  BBox box{};                        // the stock's box, else the model's extents, else empty
  const MachineDef *machine = nullptr;
  std::time_t now = 0;               // the moment of posting (its date is recorded)
};

enum : int {
  POST_DONE = 0,        // the result is written (or the batch job submitted) and recorded
  POST_NOTHING = 1,     // nothing to post, busy, or the dialog cancelled
  POST_FAILED = 2,      // a message or error was shown; nothing recorded
};

// Paths. Folders may end in '/' (or '\' from older settings); one '/' is added between a folder
// and a name when neither side has a separator.
std::string PostJoin(const std::string &folder, const std::string &name);
std::string PostOutputPath(const DocSettings &s);       // folder + file, then the extension
std::string PostTempClsPath(const DocSettings &s);      // output folder + the temporary CL name
std::string PostDefinitionPath(const DocSettings &s);   // post folder + post name + ".spm"
// The output path with the part from its last '.' (after the last separator) replaced by ".lis",
// or ".lis" appended when it has none.
std::string PostListFilePath(const std::string &outputPath);
// ZQPostC's argument vector: the program, the definition, the CL file, the output, the fixed code,
// and the list file when one is given.
std::vector<std::string> PostCommandArgs(const std::string &programFolder, const std::string &definition,
                                         const std::string &clsPath, const std::string &outputPath,
                                         const std::string &listPath);
// The viewer's argument vector: the user's command line split once, then the path as one word.
std::vector<std::string> PostViewerArgs(const std::string &viewer, const std::string &path);
// The posting date, "%A, %B %d, %Y" in the C locale whatever the process locale.
std::string PostDateText(std::time_t when);
// 1 for "APT CLS" and "ROLAND CAMM-GL".
int PostIsBuiltIn(const std::string &name);

// The Select Post-Processor decision: shows the dialog when asked to, or when a post definition
// cannot be read or the output folder takes no probe file; without it the output file is named
// after the first posted operation. true when posting may go on.
bool PostShowDialog(PostJob *job, PostHost *host);

// Post Process: the whole road for the job's operations. POST_DONE, POST_NOTHING or POST_FAILED.
int PostProcess(PostJob *job, PostHost *host);

// Output APT CL source file: the operation's statements as for a new tool, then "FINI". -17
// (shown) when the file cannot be written; 0 otherwise.
int PostWriteAptSource(const Mop *op, const std::string &path, int metric, int outputLinearizedArcs, PostHost *host);

// Outside programs found through the registry stand-in (the DNC package's install folder).
class RegistryReader;
// The G-code editor: the package's editor when its file exists, else "xdg-open"; without the
// install folder `editor` is left as it was.
void PostFindGCodeEditor(RegistryReader *registry, std::string *editor);
// The DNC program's path; empty when the package or the program is missing.
std::string PostFindDncProgram(RegistryReader *registry);
