#pragma once
// The frame the text readers of import/ share: open the file, read it into a new geometry set,
// and hand the set out only when the whole file was read. Not a public interface.

#include <cstdio>
#include <new>

#include "core/geom.h"
#include "core/status.h"

// Reads the file at path into a new set of the geometry kind with scan(file, set), which returns
// a status; running out of memory is ST_NO_MEMORY. ST_BAD_ARGS for a null path or out,
// ST_FILE_NOT_FOUND when the file does not open. *out is null on any failure.
template <class Scan>
int importReadGeometry(const char *path, int kind, Scan scan, GeomSet **out) {
  if (out == nullptr || path == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  FILE *file = std::fopen(path, "rb");
  if (file == nullptr) return STATUS_ERR(ST_FILE_NOT_FOUND);
  GeomSet *set = nullptr;
  int status = geomCreate(0, kind, &set);
  if (status == ST_OK) {
    try {
      status = scan(file, set);
    } catch (const std::bad_alloc &) {
      status = ST_NO_MEMORY;
    }
  }
  std::fclose(file);
  if (status != ST_OK) {
    geomFree(&set);
    return STATUS_ERR(status);
  }
  *out = set;
  return ST_OK;
}
