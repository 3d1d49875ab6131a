#pragma once
// The part file (".sdp") and the knowledge base (".qkb"): a 32-byte header text, the version
// (double, 5.2), then sections {int32 tag, int32 body length, body} up to the end of the file.
// CFileMan frames the sections and hands each body to its owner; it keeps no state between
// calls.
//
// Writing goes through SafeWriter: a failed save returns -17 and leaves the old file as it was.
// Reading never trusts the file: every body is read within its section length and the file is
// then set to the section's end; a short frame or a section running past the end of the file is
// -18 and nothing read is handed out; a body whose reader fails is skipped and its tag reported.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machining/mop.h"
#include "model/CCsys.h"
#include "model/CLayer.h"
#include "model/CPlaneMan.h"
#include "model/CToolMan.h"
#include "model/MDataBase.h"
#include "trace/trace.h"

struct BinReader;
struct GeomSet;
struct MachineDef;
struct SafeWriter;

struct Stock;

// Section tags.
enum : int32_t {
  PART_TAG_UNITS = 0x1,
  PART_TAG_SURFACES = 0x2,
  PART_TAG_STOCK = 0x4,
  PART_TAG_TOOLS = 0x8,
  PART_TAG_CURVES = 0x10,
  PART_TAG_OPERATIONS = 0x20,
  PART_TAG_MACHINE = 0x40,
  PART_TAG_VIEW = 0x100,
  PART_TAG_LAYERS = 0x206,
  PART_TAG_CSYS = 0x400,
  PART_TAG_PLANE = 0x800,
  PART_TAG_HOLDERS = 0x2000,
};

// Masks of the two files.
enum : int {
  PART_MASK_PART_FILE = 0xfffff,
  PART_MASK_KNOWLEDGE_BASE = 0x2069,
};

constexpr int kPartHeaderBytes = 32;
constexpr const char *kPartHeader = "Spindara Part File";
constexpr const char *kSiblingPartHeader = "Quorvane Part File";

// The version table, newest first.
constexpr int kPartVersionCount = 10;
extern const double kPartVersions[kPartVersionCount];
double archiveGetCurrentVersion();
bool archiveIsKnownVersion(double version);

// The bodies the container frames for owners outside the model: the view's viewport and the
// operation list. Their classes implement these.
class PartViewBody {
public:
  virtual ~PartViewBody() = default;
  virtual int Write(SafeWriter *w) const = 0;
  // Reads within the reader's bounds; 0 or a failing status.
  virtual int Read(BinReader *r) = 0;
};

class PartOperationsBody {
public:
  virtual ~PartOperationsBody() = default;
  // withToolpath: every operation with its cutter-location list, else with an empty one.
  virtual int WriteOperations(SafeWriter *w, int withToolpath) const = 0;
  // A new list in *out; the tools and curves read before the section are the ones the
  // operations' references bind to. Nothing is handed out on failure.
  virtual int ReadOperations(BinReader *r, int withToolpath, const ToolVector &tools, const ObjectList &curves,
                             const int *types, int typeCount, MopList **out) const = 0;
  // Files older than 5.0: gives a list from the legacy reader the document's unit system.
  virtual void SetOperationsUnits(MopList *list) const = 0;
};

// What a save takes from the document. A null member leaves its section out.
struct PartFileSource {
  int units = 0;   // 0 inch, 1 millimetre
  const CLayerList *layers = nullptr;
  const CCsysList *csys = nullptr;
  const CPlaneMan *plane = nullptr;
  const MDataBase *model = nullptr;
  const CToolMan *tools = nullptr;   // its tools and holders
  const MachineDef *machine = nullptr;
  const Stock *stock = nullptr;
  const PartViewBody *view = nullptr;
  const PartOperationsBody *operations = nullptr;
};

// What a read hands out. Each pointer is null when its part is not wanted; a wanted part is set
// only when its section is present and read. Everything handed out belongs to the caller.
// Surfaces and curves are wanted only together with layers; their objects belong to `database`
// (not added to it).
struct PartFileOutputs {
  int *units = nullptr;
  LayerVector *layers = nullptr;
  CsysVector *csys = nullptr;
  // Older files: a plane fitted to their geometry when surfaces and curves are wanted too.
  std::unique_ptr<CPlaneGrid> *plane = nullptr;
  ObjectList *surfaces = nullptr;
  ObjectList *curves = nullptr;
  MDataBase *database = nullptr;
  Stock **stock = nullptr;
  // Tools with their holders (holders are read only when tools are wanted); an empty filter
  // keeps every tool type.
  HolderVector *holders = nullptr;
  ToolVector *tools = nullptr;
  const int *toolFilter = nullptr;
  int toolFilterCount = 0;
  MachineDef **machine = nullptr;
  // The viewport: made by newView, read, and handed out only when its body was read.
  std::unique_ptr<PartViewBody> *view = nullptr;
  std::function<std::unique_ptr<PartViewBody>()> newView;
  // The operation list, read by the operations' owner: operationsFlag 1 reads their
  // cutter-location lists; an empty filter keeps every type.
  MopList **operations = nullptr;
  const PartOperationsBody *operationsReader = nullptr;
  int operationsFlag = 0;
  const int *operationFilter = nullptr;
  int operationFilterCount = 0;
  // Tags of the sections whose body could not be read and was skipped, in file order.
  std::vector<int> *skipped = nullptr;
};

// The readers of older files (versions 1.0 to 4.0), as the core's archive module gives them.
using PartLegacyReader = int (*)(double version, FILE *stream, int *units, GeomSet **geometry, Stock **stock,
                                 const int *toolKinds, int toolKindCount, ToolList *tools, TraceList *curves,
                                 int withToolpath, const int *types, int typeCount, MopList **operations,
                                 MachineDef **machine);

class CFileMan {
public:
  explicit CFileMan(const PartFileSource *document) : m_pDocument(document) {}

  // Writes the sections the mask selects (bit 0x80: operations with their cutter-location
  // lists), stepping the status-bar progress bar before each. 0; -8 when the file cannot be
  // created; -17 when a write fails (the old file is kept).
  int WritePartFile(int mask, const char *path) const;
  // A file of version 5.0 or 5.2. 0; -8; -18 short or damaged; -57 not a part file; -58 a version
  // 1.0 or more away from the current one; -59 the sibling product's file.
  int ReadPartFile(const char *path, const PartFileOutputs &out) const;
  // Any known version (older ones through the legacy reader). As above, and -21 for a version
  // that is not in the table.
  int OpenPartFile(const char *path, const PartFileOutputs &out) const;

  // The user-facing message of a status of these calls ("" for 0 and unknown codes).
  static std::string ErrorText(int status);
  // One warning naming the skipped sections; nothing when there are none.
  static void WarnSkippedSections(const std::vector<int> &tags);
  // The section's name as the warning gives it.
  static const char *SectionName(int tag);

  // Tests put a fake in place of the core's legacy reader.
  PartLegacyReader m_legacyReader = nullptr;

private:
  const PartFileSource *m_pDocument;
};
