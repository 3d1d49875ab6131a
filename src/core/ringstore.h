#pragma once
// The chunked store behind ring nodes of trace-point-sized records. Slots lie in 64 KiB chunks
// cut from one reserved address range, so a slot's chunk is found by masking its address and a
// node is known as the store's by a range check. Each thread allocates from its own chunks,
// most recently used chunk first, freed slots first (last freed, first reused); a slot freed on
// another thread waits on its owner's remote list until the owner next needs a slot. An empty
// chunk becomes its thread's one spare or goes back to the shared pool, whose surplus is handed
// back to the system. Under the address sanitizer free slots are poisoned (but for their first
// word) and every slot ends in a poisoned gap.

#include <cstddef>

// Bytes of the records the store serves; other sizes take the heap.
constexpr int kRingstoreRecordBytes = 136;

// Where a slot's record lies behind its node.
#if defined(__SANITIZE_ADDRESS__)
#define SPINDARA_RINGSTORE_GAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SPINDARA_RINGSTORE_GAP 1
#endif
#endif
#ifdef SPINDARA_RINGSTORE_GAP
constexpr size_t kRingstoreRecordOffset = 32;  // links, a poisoned word, the record
#else
constexpr size_t kRingstoreRecordOffset = 24;  // the record right behind the three link words
#endif

// A slot for a node and its record (record 16-byte aligned at kRingstoreRecordOffset), its
// contents undefined; null when the store cannot serve (the caller then takes the heap).
void *ringstoreAlloc();
// Gives back a slot from ringstoreAlloc, on any thread.
void ringstoreFree(void *slot);
// True when p lies in the store's address range (a slot from ringstoreAlloc).
bool ringstoreOwns(const void *p);
// Bytes of the chunks the threads hold (in use or spare).
size_t ringstoreBytesHeld();
