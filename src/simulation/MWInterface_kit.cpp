// The kit's start and stop, its module state, journal and primitives.

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "core/mesh.h"
#include "core/status.h"
#include "host/StringTable.h"
#include "host/host.h"
#include "simulation/MWInterface_kit.h"

namespace {

// An integer from the environment; false when it is not one.
bool envInt(const char *name, int *value) {
  const char *text = std::getenv(name);
  if (!text || !text[0]) return false;
  errno = 0;
  char *end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || v < INT_MIN || v > INT_MAX) return false;
  *value = int(v);
  return true;
}

}  // namespace

KitState &kitState() {
  static KitState state;
  return state;
}

void kitPrimitiveFree(KitPrimitive **prim) {
  if (!prim || !*prim) return;
  simkitStockFree(&(*prim)->stock);
  simkitToolFree(&(*prim)->tool);
  simkitPartFree(&(*prim)->part);
  meshFree(&(*prim)->mesh);
  delete *prim;
  *prim = nullptr;
}

void kitJournal(const char *call, int status) {
  KitState &st = kitState();
  if (st.journal) {
    // Integers only: the journal reads the same in every locale.
    std::fprintf(st.journal, "%s %d\n", call, status);
    std::fflush(st.journal);
  }
  if (st.logLevel > 0 && status != ST_OK) {
    const std::string line = std::string("Simulation kit: ") + call + " " + std::to_string(status);
    WriteLogLine(line.c_str());
  }
}

int MWInterfaceStartKit() {
  KitState &st = kitState();
  if (st.started) return ST_OK;
  // The message file: LI_DIR's messages, the path built to any length.
  if (const char *dir = std::getenv("LI_DIR"); dir && dir[0]) {
    st.messagesPath = std::string(dir) + "/messages/english/diagnos";
    st.messages = std::fopen(st.messagesPath.c_str(), "r");
  }
  int value = 0;
  if (envInt("LI_DEBUG", &value)) st.logLevel = value;
  if (envInt("LI_FREE_LIST", &value)) st.freeListPage = value;
  st.driverMode = 1;
  st.currentDriver = "lidrvwin";
  if (const char *journal = std::getenv("LI_JOURNAL"); journal && journal[0]) {
    st.journal = std::fopen(journal, "w");
  }
  st.started = 1;
  kitJournal("MWInterfaceStartKit", ST_OK);
  return ST_OK;
}

void MWInterfaceStopKit() {
  KitState &st = kitState();
  if (!st.started) return;
  kitJournal("MWInterfaceStopKit", ST_OK);
  if (st.messages) std::fclose(st.messages);
  if (st.journal) std::fclose(st.journal);
  for (KitView *v : st.views) delete v;
  st = KitState{};
}

int MWInterfaceKitStarted() { return kitState().started; }

int MWInterfaceInit() {
  if (MWInterfaceStartKit() != ST_OK) return STATUS_ERR(ST_KIT_FAILURE);
  KitState &st = kitState();
  st.extraPolygons = 1;
  st.meshCount = 2;
  // The kit's own failure text for the text-output hook.
  const char *text = StringTableGet(62276);
  st.textOutput = text ? text : "";
  return ST_OK;
}
