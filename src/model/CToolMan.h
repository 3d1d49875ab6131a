#pragma once
// The document's tools and tool holders: the part-file sections, the lists and their merges,
// the tool library file (".sdl") and the tool commands.
//
// Holders belong only to holder lists: a tool points at a holder of a list and freeing a tool
// never frees its holder, so a holder shared by several tools is freed once, with its list.
//
// Holder section: int32 count, then the holder records. Tools section: int32 count, then per
// tool int32 kind (0 milling, 1 drilling, 2 turning), int32 holder index (position in the holder
// section, -1 for none) and the tool record. Records are read as of archive version 5.0.
//
// Tool library: the holder section (tag 0x2000) and the tools section (tag 8), framed as in the
// part file, stored as a Windows text stream: every byte 0x0A of the stream is stored as 0x0D
// 0x0A, frames included, and section lengths count the stored bytes. Each section is built and
// translated in memory before its frame and body are written.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "machining/Tool.h"
#include "model/CommandTable.h"

struct ToolRefFree {
  void operator()(ToolRef *tool) const;   // clears the holder link, then frees the tool
};
struct ToolHolderFree {
  void operator()(ToolHolder *holder) const;
};
using ToolPtr = std::unique_ptr<ToolRef, ToolRefFree>;
using ToolVector = std::vector<ToolPtr>;
using HolderPtr = std::unique_ptr<ToolHolder, ToolHolderFree>;
using HolderVector = std::vector<HolderPtr>;

// Command ids of the tools.
enum : int {
  ID_TOOL_CREATE_MILL = 32810,
  ID_TOOL_CREATE_TURN = 33267,
  ID_TOOL_CREATE_DRILL = 33322,
  ID_TOOL_LOAD_LIBRARY = 32793,
  ID_TOOL_SAVE_LIBRARY = 32870,
  ID_TOOL_NOTHING = 33328,
};

// A temporary file holding the bytes, at its start: the record readers need a file whose size
// bounds them. Null when it cannot be made.
FILE *toolSectionStream(const std::string &bytes);

// The tool's type as filters name it: milling kind, drilling kind or turning insert kind.
int toolTypeOf(const ToolRef *tool);
// The tool's name; "" for a tool without a record.
const char *toolNameOf(const ToolRef *tool);

class CToolMan {
public:
  CToolMan() = default;
  CToolMan(const CToolMan &) = delete;
  CToolMan &operator=(const CToolMan &) = delete;

  // Sections. Write: 0, -17, or the failing record's status. Read: -2 without a file, -18 for
  // a short or damaged section, the failing record's status; a count of 0 or less gives no list;
  // nothing is handed out on failure.
  static int WriteToolData(FILE *file, const HolderVector &holders);
  static int ReadToolData(FILE *file, HolderVector *out);
  static int WriteTools(FILE *file, const HolderVector &holders, const ToolVector &tools);
  // With a filter of count > 0 only tools of its types are kept. Each tool's holder is the one at
  // its stored index of `holders` (none for -1 or an index beyond it).
  static int ReadTools(FILE *file, const int *filter, int filterCount, const HolderVector &holders,
                       ToolVector *out);

  // Replace or append the document's tools and holders; the given list is emptied. The active
  // tool (holder) becomes the first one.
  void SetTools(ToolVector *tools);
  void AppendTools(ToolVector *tools);
  void SetToolData(HolderVector *holders);
  void AppendToolData(HolderVector *holders);

  static void RestampTools(ToolVector &tools);
  static void RestampList(HolderVector &holders);
  static int GetNewestToolStamp(const ToolVector &tools);
  static int GetNewestStamp(const HolderVector &holders);
  static int IndexOfTool(const ToolRef *tool, const ToolVector &tools);
  static int IndexOfRecord(const ToolHolder *holder, const HolderVector &holders);
  // Moves the tools of an older file's list into a new list (its holders into `holders`, once
  // each); the old list keeps empty nodes. ToolUpgrade on each.
  static ToolVector TakeToolsFromList(ToolList legacy, HolderVector *holders);

  // Library. Load: 0; -8 when the file cannot be opened; -18 for a frame running past the end of
  // the file, -19 for a negative length (the tools loaded before stay). Tools whose name is
  // already in the document are duplicates and not loaded; holders come from the library's own
  // holder section. Save: 0 or -17 (the old file is kept).
  int LoadToolLibrary(const char *path, int *duplicates, int *loaded);
  int SaveToolLibrary(const char *path) const;

  bool OnCommand(int id);
  bool OnUpdate(int id, bool *enabled) const;
  void OnLoadToolLibrary();
  void OnSaveToolLibrary();

  ToolVector m_tools;
  ToolRef *m_activeTool = nullptr;
  HolderVector m_holders;
  ToolHolder *m_activeHolder = nullptr;
  std::string m_libraryPath;   // the ToolLibrary setting

private:
  void EditMill() { EditTool(ID_TOOL_CREATE_MILL); }
  void EditTurn() { EditTool(ID_TOOL_CREATE_TURN); }
  void EditDrill() { EditTool(ID_TOOL_CREATE_DRILL); }
  void EditTool(int id);
  void OnNothing() {}
  bool NotBusy() const;

  static const CommandEntry<CToolMan> kCommands[6];
};
