/*
 * Reads and writes the holder and tool sections, keeps the document's tools and holders, and
 * exchanges tools with a library file. In memory a tool points at its holder; in a section it
 * stores the holder's position, so a tools section is meaningful only with the holder list it was
 * written against. Saving builds both sections in memory, widens line feeds and passes the result
 * to a safe writer. Loading reverses this section by section and feeds each body to the record
 * readers through a temporary file. Section readers hand over a list only when it is complete,
 * while library loading adds tool by tool to the live lists.
 */
#include "model/CToolMan.h"

#include <algorithm>
#include <cstring>

#include "core/TRI.h"
#include "core/fileio.h"
#include "core/status.h"
#include "machining/DTool.h"
#include "machining/MTOOL.h"
#include "machining/ttool.h"
#include "model/ModelHost.h"

namespace {

constexpr double kRecordVersion = 5.0;
constexpr int32_t kTagHolders = 0x2000;
constexpr int32_t kTagTools = 8;

struct FileClose {
  void operator()(FILE *f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileClose>;

// Lends the open file to a SafeWriter only to reach binWriteInt32. The writer is neither opened
// nor committed here, so closing the file stays with the caller.
int writeInt32(FILE *file, int32_t v) {
  SafeWriter w;
  w.file = file;
  return binWriteInt32(&w, v) == ST_OK ? ST_OK : STATUS_ERR(ST_WRITE_FAILED);
}

// Puts the value together lowest byte first, whatever the machine's byte order: 08 00 00 00 gives
// 8. A short read leaves *v as it was.
int readInt32(FILE *file, int32_t *v) {
  unsigned char b[4];
  if (std::fread(b, 1, 4, file) != 4) return STATUS_ERR(ST_READ_FAILED);
  *v = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  return ST_OK;
}

// The counterpart of readInt32 in memory. The shift works on the unsigned value, so -1 gives four
// FF bytes.
void appendInt32(std::string *out, int32_t v) {
  for (int i = 0; i < 4; ++i) *out += char((uint32_t(v) >> (8 * i)) & 0xff);
}

// The stream as a Windows text file stores it.
std::string toText(const std::string &stream) {
  // A binary 0x0A is widened just like a line end, so a count of 10 (0A 00 00 00) takes five
  // bytes: 0D 0A 00 00 00. The extra sixteenth in the reserve only saves regrowth.
  std::string out;
  out.reserve(stream.size() + stream.size() / 16);
  for (char c : stream) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Drops a 0x0D only when a 0x0A follows directly; any other 0x0D is data. A pair 0D 0A in the
// stream is stored as 0D 0D 0A: here the first 0D stays and the second goes, so the pair comes
// back intact.
std::string fromText(const char *bytes, size_t size) {
  std::string out;
  out.reserve(size);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] == '\r' && i + 1 < size && bytes[i + 1] == '\n') continue;
    out += bytes[i];
  }
  return out;
}

// What `write(FILE *)` puts into a stream, in memory. -17 when it cannot be built.
template <class Write>
int buildInMemory(Write write, std::string *out) {
  // open_memstream allocates the buffer and brings its address and size up to date at fclose, so
  // the bytes are taken only after closing. The buffer has to be freed on failure too. *out
  // changes only on success.
  char *buffer = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&buffer, &size);
  if (f == nullptr) return STATUS_ERR(ST_WRITE_FAILED);
  int st = write(f);
  if (std::fclose(f) != 0 && st == ST_OK) st = STATUS_ERR(ST_WRITE_FAILED);
  if (st == ST_OK) out->assign(buffer, size);
  std::free(buffer);
  return st;
}

// The kind selects the record type behind the void pointer. freeRecord needs the same kind, as the
// pointer itself no longer tells.
int readRecord(int kind, FILE *file, void **record) {
  switch (kind) {
    case TOOL_KIND_MILL: return MTOOLRead(kRecordVersion, file, reinterpret_cast<MillTool **>(record));
    case TOOL_KIND_DRILL: return DToolRead(kRecordVersion, file, reinterpret_cast<DrillTool **>(record));
    case TOOL_KIND_TURN: return ttoolRead(kRecordVersion, file, reinterpret_cast<TurnTool **>(record));
    default: return STATUS_ERR(ST_READ_FAILED);
  }
}

void freeRecord(int kind, void *record) {
  switch (kind) {
    case TOOL_KIND_MILL: {
      auto *t = static_cast<MillTool *>(record);
      MTOOLFree(&t);
      break;
    }
    case TOOL_KIND_DRILL: {
      auto *t = static_cast<DrillTool *>(record);
      DToolFree(&t);
      break;
    }
    case TOOL_KIND_TURN: {
      auto *t = static_cast<TurnTool *>(record);
      ttoolFree(&t);
      break;
    }
    default: break;
  }
}

// Without a filter, or with a count of 0 or less, every type passes.
bool passesFilter(int type, const int *filter, int count) {
  return filter == nullptr || count <= 0 || std::find(filter, filter + count, type) != filter + count;
}

// One tool entry: kind, holder index, record. 0 and a new tool (null when the record read gave
// none); -18 for a short entry or a bad kind; the record reader's status.
int readToolEntry(FILE *file, ToolPtr *out, int32_t *holderIndex) {
  int32_t kind = 0;
  // Both numbers are consumed before the kind is tested, so after a bad kind the file stands 8
  // bytes further on and a caller that carries on reads its next entry from there.
  if (readInt32(file, &kind) != ST_OK || readInt32(file, holderIndex) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
  if (kind != TOOL_KIND_MILL && kind != TOOL_KIND_DRILL && kind != TOOL_KIND_TURN) return STATUS_ERR(ST_READ_FAILED);
  void *record = nullptr;
  // Until ToolCreate succeeds the record belongs to this function, so both failure paths free it.
  // Afterwards it goes with the new ToolRef, which *out owns.
  if (int st = readRecord(kind, file, &record); st != ST_OK) {
    freeRecord(kind, record);
    return st;
  }
  if (record == nullptr) return STATUS_ERR(ST_READ_FAILED);
  ToolRef *ref = nullptr;
  if (int st = ToolCreate(kind, record, 0, nullptr, nullptr, nullptr, &ref); st != ST_OK) {
    freeRecord(kind, record);
    return st;
  }
  out->reset(ref);
  return ST_OK;
}

// The sign is tested before the cast, because -1 (no holder) would become a huge size_t. The
// pointer is only lent; the list keeps the holder.
ToolHolder *holderAt(const HolderVector &holders, int32_t index) {
  return index >= 0 && size_t(index) < holders.size() ? holders[size_t(index)].get() : nullptr;
}

}  // namespace

// Flushing before the rewind makes a failed write show up here and not as a short read later. The
// system removes a tmpfile when it is closed, so the caller only has to close it. Empty input
// gives a valid empty file.
FILE *toolSectionStream(const std::string &bytes) {
  FILE *f = std::tmpfile();
  if (f == nullptr) return nullptr;
  if ((!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) || std::fflush(f) != 0 ||
      std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

void ToolRefFree::operator()(ToolRef *tool) const {
  if (tool == nullptr) return;
  tool->holder = nullptr;   // holders belong to their lists
  ToolFree(&tool);
}

void ToolHolderFree::operator()(ToolHolder *holder) const { ToolFreeHolder(&holder); }

// Each kind keeps its type in its own record struct, so the cast has to follow tool->kind. The
// answer is -1 without a record or for an unknown kind.
int toolTypeOf(const ToolRef *tool) {
  if (tool == nullptr || tool->tool == nullptr) return -1;
  switch (tool->kind) {
    case TOOL_KIND_MILL: return static_cast<const MillTool *>(tool->tool)->kind;
    case TOOL_KIND_DRILL: return static_cast<const DrillTool *>(tool->tool)->kind;
    case TOOL_KIND_TURN: return static_cast<const TurnTool *>(tool->tool)->insertKind;
    default: return -1;
  }
}

// Returns the record's own text, not a copy, so it must not be used after the tool is freed. The
// empty string for a missing record lets callers pass the result straight to strcmp.
const char *toolNameOf(const ToolRef *tool) {
  if (tool == nullptr || tool->tool == nullptr) return "";
  switch (tool->kind) {
    case TOOL_KIND_MILL: return static_cast<const MillTool *>(tool->tool)->name;
    case TOOL_KIND_DRILL: return static_cast<const DrillTool *>(tool->tool)->name;
    case TOOL_KIND_TURN: return static_cast<const TurnTool *>(tool->tool)->name;
    default: return "";
  }
}

// ---------------------------------------------------------------------------------------------
// Sections

int CToolMan::WriteToolData(FILE *file, const HolderVector &holders) {
  if (file == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (writeInt32(file, int32_t(holders.size())) != ST_OK) return STATUS_ERR(ST_WRITE_FAILED);
  // The order written here is the numbering that WriteTools stores, so both sections have to be
  // written from the same unchanged list.
  for (const auto &holder : holders) {
    if (int st = ToolWriteHolder(file, holder.get()); st != ST_OK) return st;
  }
  return ST_OK;
}

int CToolMan::ReadToolData(FILE *file, HolderVector *out) {
  if (file == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  int32_t count = 0;
  if (readInt32(file, &count) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
  // A count of 0 or less succeeds but leaves *out as the caller passed it; it is not emptied.
  if (count <= 0) return ST_OK;
  const int64_t left = fileioBytesLeft(file);
  // Bounds the count by the bytes left before anything is reserved. A damaged count of 1000000 in
  // front of three records is refused here and does not become a huge allocation. Dividing the
  // bytes instead of multiplying the count rules out overflow.
  if (left < 0 || int64_t(count) > left / TOOL_HOLDER_RECORD_SIZE) return STATUS_ERR(ST_READ_FAILED);
  HolderVector read;
  read.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    ToolHolder *holder = nullptr;
    if (int st = ToolReadHolder(kRecordVersion, file, &holder); st != ST_OK || holder == nullptr) {
      // Frees whatever the failed read left in `holder`; the holders read before it go with the
      // local vector.
      ToolFreeHolder(&holder);
      return st != ST_OK ? st : STATUS_ERR(ST_READ_FAILED);
    }
    read.emplace_back(holder);
  }
  *out = std::move(read);
  return ST_OK;
}

int CToolMan::WriteTools(FILE *file, const HolderVector &holders, const ToolVector &tools) {
  if (file == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  if (writeInt32(file, int32_t(tools.size())) != ST_OK) return STATUS_ERR(ST_WRITE_FAILED);
  for (const auto &tool : tools) {
    // The index is -1 for a tool without a holder and also for a holder outside `holders`; either
    // tool comes back without one.
    if (writeInt32(file, tool->kind) != ST_OK || writeInt32(file, IndexOfRecord(tool->holder, holders)) != ST_OK) {
      return STATUS_ERR(ST_WRITE_FAILED);
    }
    int st = ST_OK;
    switch (tool->kind) {
      case TOOL_KIND_MILL: st = MTOOLWrite(file, static_cast<const MillTool *>(tool->tool)); break;
      case TOOL_KIND_DRILL: st = DToolWrite(file, static_cast<const DrillTool *>(tool->tool)); break;
      case TOOL_KIND_TURN: st = ttoolWrite(file, static_cast<const TurnTool *>(tool->tool)); break;
      default: st = STATUS_ERR(ST_BAD_ARGS);
    }
    if (st != ST_OK) return st;
  }
  return ST_OK;
}

int CToolMan::ReadTools(FILE *file, const int *filter, int filterCount, const HolderVector &holders,
                        ToolVector *out) {
  if (file == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  int32_t count = 0;
  if (readInt32(file, &count) != ST_OK) return STATUS_ERR(ST_READ_FAILED);
  if (count <= 0) return ST_OK;
  const int64_t left = fileioBytesLeft(file);
  // 8 bytes are the kind and the holder index, so 20 bytes left allow at most two entries. The
  // records themselves are not counted, which makes this a coarse upper bound.
  if (left < 0 || int64_t(count) > left / 8) return STATUS_ERR(ST_READ_FAILED);
  ToolVector read;
  for (int32_t i = 0; i < count; ++i) {
    ToolPtr tool;
    int32_t holderIndex = -1;
    if (int st = readToolEntry(file, &tool, &holderIndex); st != ST_OK) return st;
    // A filtered-out tool is still read in full, because the next entry begins where its record
    // ends. ToolPtr frees it on `continue`.
    if (!passesFilter(toolTypeOf(tool.get()), filter, filterCount)) continue;
    tool->holder = holderAt(holders, holderIndex);
    read.push_back(std::move(tool));
  }
  *out = std::move(read);
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Lists

void CToolMan::SetTools(ToolVector *tools) {
  // The active pointer is dropped before the tool behind it is freed. AppendTools then chooses the
  // new active tool, or none for an empty list.
  m_activeTool = nullptr;
  m_tools.clear();
  AppendTools(tools);
}

void CToolMan::AppendTools(ToolVector *tools) {
  if (tools != nullptr) {
    // Moving a ToolPtr leaves the ToolRef at its address, so plain pointers to it survive the move
    // and the vector's growth. Null entries are left out, since other functions use the listed
    // tools without a test.
    for (auto &tool : *tools) {
      if (tool) m_tools.push_back(std::move(tool));
    }
    tools->clear();
  }
  m_activeTool = m_tools.empty() ? nullptr : m_tools.front().get();
  modelHost()->setToolStatus(m_activeTool);
}

// When holders and tools are both replaced, this has to run before SetTools: it clears the holder
// link of every tool in m_tools, and new tools already there would lose theirs.
void CToolMan::SetToolData(HolderVector *holders) {
  // The document's tools must not keep pointers to the freed holders.
  for (auto &tool : m_tools) tool->holder = nullptr;
  m_activeHolder = nullptr;
  m_holders.clear();
  AppendToolData(holders);
}

void CToolMan::AppendToolData(HolderVector *holders) {
  if (holders != nullptr) {
    for (auto &holder : *holders) {
      if (holder) m_holders.push_back(std::move(holder));
    }
    holders->clear();
  }
  m_activeHolder = m_holders.empty() ? nullptr : m_holders.front().get();
}

// One stamp is drawn per call, not per tool, so the list's milling and drilling tools end up with
// the same stamp.
void CToolMan::RestampTools(ToolVector &tools) {
  const int stamp = TRINextStamp();
  for (auto &tool : tools) {
    if (tool->kind == TOOL_KIND_MILL) static_cast<MillTool *>(tool->tool)->stamp = stamp;
    if (tool->kind == TOOL_KIND_DRILL) static_cast<DrillTool *>(tool->tool)->stamp = stamp;
  }
}

void CToolMan::RestampList(HolderVector &holders) {
  const int stamp = TRINextStamp();
  for (auto &holder : holders) holder->stamp = stamp;
}

// The search starts at -1, which is therefore the answer for an empty list.
int CToolMan::GetNewestToolStamp(const ToolVector &tools) {
  int newest = -1;
  for (const auto &tool : tools) {
    if (tool->kind == TOOL_KIND_MILL) newest = std::max(newest, int(static_cast<MillTool *>(tool->tool)->stamp));
    if (tool->kind == TOOL_KIND_DRILL) newest = std::max(newest, int(static_cast<DrillTool *>(tool->tool)->stamp));
    if (tool->kind == TOOL_KIND_TURN) newest = std::max(newest, int(static_cast<TurnTool *>(tool->tool)->stamp));
  }
  return newest;
}

int CToolMan::GetNewestStamp(const HolderVector &holders) {
  int newest = -1;
  for (const auto &holder : holders) newest = std::max(newest, int(holder->stamp));
  return newest;
}

int CToolMan::IndexOfTool(const ToolRef *tool, const ToolVector &tools) {
  if (tool == nullptr) return -1;
  for (size_t i = 0; i < tools.size(); ++i) {
    if (tools[i].get() == tool) return int(i);
  }
  return -1;
}

// Compares addresses, not contents: two holders with equal data are still two entries.
int CToolMan::IndexOfRecord(const ToolHolder *holder, const HolderVector &holders) {
  if (holder == nullptr) return -1;
  for (size_t i = 0; i < holders.size(); ++i) {
    if (holders[i].get() == holder) return int(i);
  }
  return -1;
}

ToolVector CToolMan::TakeToolsFromList(ToolList legacy, HolderVector *holders) {
  ToolVector out;
  if (legacy == nullptr) return out;
  auto *first = static_cast<ToolListNode *>(legacy);
  ToolListNode *node = first;
  // The old list may be a ring or end in null, and the loop stops at either. The test comes after
  // the body because in a ring the start node is also the stop mark.
  do {
    if (node->data != nullptr) {
      ToolRef *tool = node->data;
      // The node gives the tool up, so that the old list and the new ToolPtr do not both own it.
      node->data = nullptr;
      // With two tools on one holder, the first adds it to `holders` and the second finds it there
      // and just keeps its pointer, so the holder gets a single owner.
      if (tool->holder != nullptr && holders != nullptr && IndexOfRecord(tool->holder, *holders) < 0) {
        holders->emplace_back(tool->holder);
      } else if (tool->holder != nullptr && holders == nullptr) {
        ToolFreeHolder(&tool->holder);
      }
      ToolUpgrade(tool);
      out.emplace_back(tool);
    }
    node = node->next;
  } while (node != nullptr && node != first);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Library

int CToolMan::SaveToolLibrary(const char *path) const {
  if (path == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  std::string holders, tools;
  // Both sections are built from m_holders, which makes the stored indexes match. The target is
  // not opened until both are complete, so a record that cannot be written leaves the disk
  // untouched.
  if (buildInMemory([&](FILE *f) { return WriteToolData(f, m_holders); }, &holders) != ST_OK ||
      buildInMemory([&](FILE *f) { return WriteTools(f, m_holders, m_tools); }, &tools) != ST_OK) {
    return STATUS_ERR(ST_WRITE_FAILED);
  }
  std::string stream;
  for (const auto &[tag, body] : {std::pair<int32_t, std::string *>{kTagHolders, &holders}, {kTagTools, &tools}}) {
    // The frame holds the length of the translated body, without the frame itself: 100 bytes
    // containing three 0x0A give 103. The frame is translated separately, as its own bytes may be
    // 0x0A too, so it can take more than 8 bytes.
    const std::string text = toText(*body);
    if (text.size() > size_t(INT32_MAX)) return STATUS_ERR(ST_WRITE_FAILED);
    std::string frame;
    appendInt32(&frame, tag);
    appendInt32(&frame, int32_t(text.size()));
    stream += toText(frame);
    stream += text;
  }
  SafeWriter w;
  if (safeWriterOpen(path, &w) != ST_OK) return STATUS_ERR(ST_WRITE_FAILED);
  if (binWriteBytes(&w, stream.data(), stream.size()) != ST_OK) {
    safeWriterAbandon(&w);
    return STATUS_ERR(ST_WRITE_FAILED);
  }
  return safeWriterCommit(&w) == ST_OK ? ST_OK : STATUS_ERR(ST_WRITE_FAILED);
}

int CToolMan::LoadToolLibrary(const char *path, int *duplicates, int *loaded) {
  int dummyDuplicates = 0, dummyLoaded = 0;
  if (duplicates == nullptr) duplicates = &dummyDuplicates;
  if (loaded == nullptr) loaded = &dummyLoaded;
  *duplicates = 0;
  *loaded = 0;
  if (path == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  FilePtr file(std::fopen(path, "rb"));
  if (!file) return STATUS_ERR(ST_FILE_NOT_FOUND);
  const int64_t size = fileioBytesLeft(file.get());
  if (size < 0) return STATUS_ERR(ST_READ_FAILED);
  std::string disk(size_t(size), '\0');
  if (size > 0 && std::fread(disk.data(), 1, disk.size(), file.get()) != disk.size()) return STATUS_ERR(ST_READ_FAILED);
  file.reset();

  HolderVector libraryHolders;
  std::vector<ToolHolder *> moved;   // library holder -> the document's, once taken
  size_t at = 0;
  int status = ST_OK;
  while (at < disk.size()) {
    // The frame: 8 bytes of the stream, however many are stored.
    std::string frame;
    // `p` walks the stored bytes while `frame` collects stream bytes. For tag 8 and length 10 the
    // frame 08 00 00 00 0A 00 00 00 is stored in nine bytes, and `p` ends nine further on, at the
    // body.
    size_t p = at;
    while (frame.size() < 8 && p < disk.size()) {
      if (disk[p] == '\r' && p + 1 < disk.size() && disk[p + 1] == '\n') ++p;
      frame += disk[p++];
    }
    if (frame.size() < 8) {
      status = STATUS_ERR(ST_READ_FAILED);
      break;
    }
    int32_t tag = 0, length = 0;
    std::memcpy(&tag, frame.data(), 4);
    std::memcpy(&length, frame.data() + 4, 4);
    if (length < 0) {
      status = STATUS_ERR(ST_BAD_SECTION);
      break;
    }
    if (size_t(length) > disk.size() - p) {
      status = STATUS_ERR(ST_READ_FAILED);
      break;
    }
    const std::string body = fromText(disk.data() + p, size_t(length));
    // The position moves on before the body is examined, so skipping a section that is empty,
    // damaged or of an unknown tag still leads to the next frame.
    at = p + size_t(length);
    if (length == 0) continue;
    FilePtr stream(toolSectionStream(body));
    if (!stream) return STATUS_ERR(ST_NO_MEMORY);
    if (tag == kTagHolders) {
      HolderVector read;
      // A holder section that cannot be read is passed over, and later tools use the holders known
      // so far or none. `moved` is kept as long as libraryHolders, so one index serves both.
      if (ReadToolData(stream.get(), &read) == ST_OK) {
        libraryHolders = std::move(read);
        moved.assign(libraryHolders.size(), nullptr);
      }
      continue;
    }
    if (tag != kTagTools) continue;
    int32_t count = 0;
    if (readInt32(stream.get(), &count) != ST_OK || count <= 0) continue;
    for (int32_t i = 0; i < count; ++i) {
      ToolPtr tool;
      int32_t holderIndex = -1;
      const int st = readToolEntry(stream.get(), &tool, &holderIndex);
      // The count is not compared with the stream size beforehand; this test ends the loop when
      // the count promises more tools than there are.
      if (st == STATUS_ERR(ST_READ_FAILED) && fileioBytesLeft(stream.get()) <= 0) break;
      if (st != ST_OK) continue;   // a damaged record is dropped
      const char *name = toolNameOf(tool.get());
      // m_tools already contains the tools added by this call, so a name that occurs twice in the
      // library is loaded once and counted as one duplicate. The comparison is case-sensitive.
      const bool duplicate = std::any_of(m_tools.begin(), m_tools.end(),
                                         [name](const ToolPtr &t) { return std::strcmp(toolNameOf(t.get()), name) == 0; });
      if (duplicate) {
        ++*duplicates;
        continue;
      }
      // The holder comes from the library; it joins the document's holders once.
      if (holderIndex >= 0 && size_t(holderIndex) < libraryHolders.size()) {
        HolderPtr &own = libraryHolders[size_t(holderIndex)];
        // If two tools name index 2, the first moves that holder into m_holders and notes its
        // address in moved[2]; the second finds `own` empty and uses the note. Holders that no
        // loaded tool names are freed with libraryHolders.
        if (own) {
          moved[size_t(holderIndex)] = own.get();
          m_holders.push_back(std::move(own));
        }
        tool->holder = moved[size_t(holderIndex)];
      }
      m_tools.push_back(std::move(tool));
      ++*loaded;
    }
  }
  // A bad frame only ends the loop, so this part also runs then: the tools read before it are
  // shown and the path is kept, while the status still reports the damage.
  m_libraryPath = path;
  if (m_activeTool == nullptr && !m_tools.empty()) m_activeTool = m_tools.front().get();
  if (m_activeHolder == nullptr && !m_holders.empty()) m_activeHolder = m_holders.front().get();
  modelHost()->updateAllViews(MODEL_HINT_TOOLS_CHANGED, nullptr);
  return status;
}

// ---------------------------------------------------------------------------------------------
// Commands

const CommandEntry<CToolMan> CToolMan::kCommands[6] = {
    {ID_TOOL_CREATE_MILL, &CToolMan::EditMill, &CToolMan::NotBusy},
    {ID_TOOL_CREATE_TURN, &CToolMan::EditTurn, &CToolMan::NotBusy},
    {ID_TOOL_CREATE_DRILL, &CToolMan::EditDrill, &CToolMan::NotBusy},
    {ID_TOOL_LOAD_LIBRARY, &CToolMan::OnLoadToolLibrary, nullptr},
    {ID_TOOL_SAVE_LIBRARY, &CToolMan::OnSaveToolLibrary, nullptr},
    {ID_TOOL_NOTHING, &CToolMan::OnNothing, nullptr},
};

bool CToolMan::OnCommand(int id) { return commandRun(*this, kCommands, id); }
bool CToolMan::OnUpdate(int id, bool *enabled) const { return commandUpdate(*this, kCommands, id, enabled); }
bool CToolMan::NotBusy() const { return !modelHost()->isBusy(); }

void CToolMan::EditTool(int id) {
  bool changed = false;
  // The host's answer becomes the active tool before the status and the views are updated. The
  // second hint goes out only when the host reports a change.
  m_activeTool = modelHost()->editTool(id, m_activeTool, &changed);
  modelHost()->setToolStatus(m_activeTool);
  modelHost()->updateAllViews(MODEL_HINT_TOOLS_CHANGED, nullptr);
  if (changed) modelHost()->updateAllViews(MODEL_HINT_TOOL_EDITED, nullptr);
}

void CToolMan::OnLoadToolLibrary() {
  std::string path;
  if (!modelHost()->askToolLibraryPath(false, &path)) return;
  int duplicates = 0, loaded = 0;
  const int st = LoadToolLibrary(path.c_str(), &duplicates, &loaded);
  if (st != ST_OK) {
    modelHost()->showError(st);
    return;
  }
  // Five new tools and two known names give "5 tools successfully loaded from library. 2
  // duplicates not loaded."
  std::string text = std::to_string(loaded) + " tools successfully loaded from library.";
  if (duplicates > 0) text += " " + std::to_string(duplicates) + " duplicates not loaded.";
  modelHost()->messageBox(text.c_str(), MODEL_BOX_OK, MODEL_ICON_NONE);
}

void CToolMan::OnSaveToolLibrary() {
  // An empty list is turned away before a path is asked for, so no existing library can be
  // replaced by an empty one from this command.
  if (m_tools.empty()) {
    modelHost()->messageBox("No tools found!  Please create tools before attempting to save.", MODEL_BOX_OK,
                            MODEL_ICON_WARNING);
    return;
  }
  std::string path;
  if (!modelHost()->askToolLibraryPath(true, &path)) return;
  const int st = SaveToolLibrary(path.c_str());
  if (st != ST_OK) {
    modelHost()->showError(st);
    return;
  }
  const std::string text = std::to_string(m_tools.size()) + " Tools successfully written to library";
  modelHost()->messageBox(text.c_str(), MODEL_BOX_OK, MODEL_ICON_NONE);
}
