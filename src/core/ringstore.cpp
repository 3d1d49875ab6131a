#include "core/ringstore.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

#ifdef SPINDARA_RINGSTORE_GAP
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#define STORE_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define STORE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define STORE_POISON(p, n) ((void)(p), (void)(n))
#define STORE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr size_t kChunkBytes = size_t(1) << 16;
constexpr uintptr_t kChunkMask = ~uintptr_t(kChunkBytes - 1);
// Chunks made writable at a time, so that one system call serves a megabyte of points.
constexpr size_t kCommitChunks = 16;
// Empty chunks the shared pool keeps ready (4 MiB); further ones go back to the system.
constexpr size_t kWarmChunks = 64;
// Address space asked for first (about 200 million points), halved on refusal down to the least.
constexpr size_t kMaxReserve = size_t(1) << 35;
constexpr size_t kMinReserve = size_t(1) << 26;

#ifdef SPINDARA_RINGSTORE_GAP
constexpr size_t kTailGap = 16;  // poisoned, so that an overrun of the record is caught
#else
constexpr size_t kTailGap = 0;
#endif
constexpr size_t kUsedBytes = kRingstoreRecordOffset + size_t(kRingstoreRecordBytes);
constexpr size_t kSlotBytes = (kUsedBytes + kTailGap + 15) / 16 * 16;

struct Store;

// The header at the start of every chunk.
struct Chunk {
  Store *owner;        // the store that took the chunk; stable while any slot is out
  void *free;          // freed slots, linked through their first word, last freed first
  uint32_t live;       // slots handed out
  uint32_t fresh;      // slots handed out at least once since the chunk was taken; the rest follow in order
  Chunk *prev, *next;  // the owner's chunks with room; the pool's lists while pooled
  bool listed;         // on the owner's list of chunks with room
};

// The first slot leaves room for the header and puts the record on a 16-byte boundary.
constexpr size_t kFirstSlot =
    (sizeof(Chunk) + kRingstoreRecordOffset + 15) / 16 * 16 - kRingstoreRecordOffset;
constexpr uint32_t kSlots = uint32_t((kChunkBytes - kFirstSlot) / kSlotBytes);
static_assert(kSlotBytes % 16 == 0 && (kFirstSlot + kRingstoreRecordOffset) % 16 == 0 && kFirstSlot >= sizeof(Chunk),
              "records must stay 16-byte aligned behind the chunk header");

// One thread's chunks.
struct Store {
  Chunk *room = nullptr;                // chunks with free slots, the latest taken first
  Chunk *spare = nullptr;               // one empty chunk kept for the next refill
  std::atomic<void *> remote{nullptr};  // slots freed on other threads, linked through their first word
  Store *nextIdle = nullptr;            // on the pool's idle list once its thread has ended
};

// The reserved range and what all threads share, under the mutex.
struct Pool {
  std::mutex mutex;
  char *base = nullptr;
  size_t capacity = 0;   // chunks in the range
  size_t committed = 0;  // chunks made writable
  size_t carved = 0;     // chunks ever handed out
  size_t warmCount = 0;
  Chunk *warm = nullptr;     // empty chunks with their memory
  Chunk *cleared = nullptr;  // empty chunks whose memory went back to the system
  Store *idle = nullptr;     // stores of ended threads, taken over by new ones
  size_t page = 0;
  bool tried = false;
  bool lazyFree = true;  // MADV_FREE works; else MADV_DONTNEED
};

constinit Pool g_pool;
// The range, published once: the size first, then the start (null until reserved).
std::atomic<uintptr_t> g_begin{0};
std::atomic<size_t> g_size{0};
std::atomic<size_t> g_heldChunks{0};

thread_local Store *t_store = nullptr;
thread_local bool t_ended = false;

// Hands the thread's store to the pool when the thread ends.
struct StoreRelease {
  bool armed = false;
  ~StoreRelease();
};
thread_local StoreRelease t_release;

inline Chunk *chunkOf(const void *slot) { return reinterpret_cast<Chunk *>(uintptr_t(slot) & kChunkMask); }

inline void *linkOf(const void *slot) {
  void *next;
  std::memcpy(&next, slot, sizeof next);
  return next;
}

inline void setLink(void *slot, void *next) { std::memcpy(slot, &next, sizeof next); }

// A free slot stays addressable in its first word only (the link).
inline void poisonFreeSlot(void *slot) {
  STORE_POISON(static_cast<char *>(slot) + sizeof(void *), kSlotBytes - sizeof(void *));
}

bool reserveLocked() {
  Pool &pool = g_pool;
  if (pool.tried) return pool.base != nullptr;
  pool.tried = true;
  const long page = sysconf(_SC_PAGESIZE);
  pool.page = page > 0 ? size_t(page) : 4096;
  for (size_t size = kMaxReserve; size >= kMinReserve; size /= 2) {
    void *p = mmap(nullptr, size + kChunkBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) continue;
    const uintptr_t begin = (uintptr_t(p) + kChunkBytes - 1) & kChunkMask;
    pool.base = reinterpret_cast<char *>(begin);
    pool.capacity = size / kChunkBytes;
#ifdef SPINDARA_RINGSTORE_GAP
    __lsan_register_root_region(pool.base, size);  // records may hold the only pointer to a block
#endif
    g_size.store(size, std::memory_order_relaxed);
    g_begin.store(begin, std::memory_order_release);
    return true;
  }
  return false;
}

// An empty chunk from the pool or the range; null when neither has one.
Chunk *takeChunkLocked() {
  Pool &pool = g_pool;
  if (Chunk *c = pool.warm) {
    pool.warm = c->next;
    --pool.warmCount;
    return c;
  }
  if (Chunk *c = pool.cleared) {
    pool.cleared = c->next;
    return c;
  }
  if (!reserveLocked()) return nullptr;
  if (pool.carved == pool.committed) {
    if (pool.committed == pool.capacity) return nullptr;
    const size_t n = std::min(kCommitChunks, pool.capacity - pool.committed);
    char *at = pool.base + pool.committed * kChunkBytes;
    if (mprotect(at, n * kChunkBytes, PROT_READ | PROT_WRITE) != 0) return nullptr;
    for (size_t i = 0; i < n; ++i) STORE_POISON(at + i * kChunkBytes + kFirstSlot, kChunkBytes - kFirstSlot);
    pool.committed += n;
  }
  return reinterpret_cast<Chunk *>(pool.base + pool.carved++ * kChunkBytes);
}

// Takes back an empty chunk; beyond the warm ones its memory (all but the header's page) goes
// back to the system.
void giveChunkLocked(Chunk *c) {
  Pool &pool = g_pool;
  if (pool.warmCount < kWarmChunks) {
    c->next = pool.warm;
    pool.warm = c;
    ++pool.warmCount;
    return;
  }
  if (pool.page < kChunkBytes) {
    char *from = reinterpret_cast<char *>(c) + pool.page;
    const size_t bytes = kChunkBytes - pool.page;
    if (!pool.lazyFree || madvise(from, bytes, MADV_FREE) != 0) {
      pool.lazyFree = false;
      madvise(from, bytes, MADV_DONTNEED);
    }
  }
  c->next = pool.cleared;
  pool.cleared = c;
}

void giveChunk(Chunk *c) {
  {
    std::lock_guard<std::mutex> lock(g_pool.mutex);
    giveChunkLocked(c);
  }
  g_heldChunks.fetch_sub(1, std::memory_order_relaxed);
}

inline void listFront(Store *s, Chunk *c) {
  c->prev = nullptr;
  c->next = s->room;
  if (s->room) s->room->prev = c;
  s->room = c;
  c->listed = true;
}

inline void unlist(Store *s, Chunk *c) {
  if (c->prev)
    c->prev->next = c->next;
  else
    s->room = c->next;
  if (c->next) c->next->prev = c->prev;
  c->listed = false;
}

// An emptied chunk becomes the store's spare, or goes to the pool when there is one already.
void retire(Store *s, Chunk *c) {
  if (!s->spare) {
    s->spare = c;
  } else {
    giveChunk(c);
  }
}

inline void freeLocal(Store *s, Chunk *c, void *slot) {
  setLink(slot, c->free);
  c->free = slot;
  poisonFreeSlot(slot);
  if (--c->live == 0) {
    if (c->listed) unlist(s, c);
    retire(s, c);
  } else if (!c->listed) {
    listFront(s, c);
  }
}

void drainRemote(Store *s) {
  void *slot = s->remote.exchange(nullptr, std::memory_order_acquire);
  while (slot) {
    void *next = linkOf(slot);
    freeLocal(s, chunkOf(slot), slot);
    slot = next;
  }
}

// A chunk with room: after the remote frees, the spare, or a chunk from the pool.
Chunk *refill(Store *s) {
  drainRemote(s);
  if (s->room) return s->room;
  Chunk *c = s->spare;
  s->spare = nullptr;
  if (!c) {
    {
      std::lock_guard<std::mutex> lock(g_pool.mutex);
      c = takeChunkLocked();
    }
    if (!c) return nullptr;
    g_heldChunks.fetch_add(1, std::memory_order_relaxed);
  }
  c->owner = s;
  c->free = nullptr;
  c->live = 0;
  c->fresh = 0;
  listFront(s, c);
  return c;
}

// The calling thread's store: an ended thread's one, or a new one; null once the thread ends.
Store *attach() {
  if (t_ended) return nullptr;
  Store *s;
  {
    std::lock_guard<std::mutex> lock(g_pool.mutex);
    s = g_pool.idle;
    if (s) g_pool.idle = s->nextIdle;
  }
  if (!s) s = new (std::nothrow) Store;
  if (!s) return nullptr;
  s->nextIdle = nullptr;
  t_store = s;
  t_release.armed = true;
  return s;
}

StoreRelease::~StoreRelease() {
  Store *s = t_store;
  t_ended = true;
  t_store = nullptr;
  if (!s) return;
  Chunk *spare = s->spare;
  s->spare = nullptr;
  if (spare) giveChunk(spare);
  std::lock_guard<std::mutex> lock(g_pool.mutex);
  s->nextIdle = g_pool.idle;
  g_pool.idle = s;
}

}  // namespace

void *ringstoreAlloc() {
  Store *s = t_store;
  if (!s && !(s = attach())) return nullptr;
  Chunk *c = s->room;
  if (!c && !(c = refill(s))) return nullptr;
  void *slot = c->free;
  if (slot) {
    c->free = linkOf(slot);
  } else {
    slot = reinterpret_cast<char *>(c) + kFirstSlot + size_t(c->fresh++) * kSlotBytes;
  }
  if (++c->live == kSlots) unlist(s, c);
  STORE_UNPOISON(slot, kUsedBytes);
#ifdef SPINDARA_RINGSTORE_GAP
  STORE_POISON(static_cast<char *>(slot) + 3 * sizeof(void *), kRingstoreRecordOffset - 3 * sizeof(void *));
#endif
  return slot;
}

void ringstoreFree(void *slot) {
  Chunk *c = chunkOf(slot);
  Store *owner = c->owner;
  if (owner == t_store) {
    freeLocal(owner, c, slot);
    return;
  }
  poisonFreeSlot(slot);
  void *head = owner->remote.load(std::memory_order_relaxed);
  do {
    setLink(slot, head);
  } while (!owner->remote.compare_exchange_weak(head, slot, std::memory_order_release, std::memory_order_relaxed));
}

bool ringstoreOwns(const void *p) {
  const uintptr_t begin = g_begin.load(std::memory_order_acquire);
  return begin != 0 && uintptr_t(p) - begin < g_size.load(std::memory_order_relaxed);
}

size_t ringstoreBytesHeld() { return g_heldChunks.load(std::memory_order_relaxed) * kChunkBytes; }
