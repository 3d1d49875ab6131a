#pragma once
// File helpers every reader and writer of ours stands on:
// - SafeWriter: writes a temporary file beside the target and renames it over the target only
//   when every write and the close succeeded, so a failed save never destroys the old file;
// - little-endian binary fields, written and read one at a time;
// - BinReader: reads fields within a byte budget, so counts and lengths taken from a file are
//   checked against the bytes that remain before anything is allocated.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct SafeWriter {
  FILE *file = nullptr;
  std::string target;
  std::string temp;
  int failed = 0;   // first failing status of a write; Commit returns it
};

// Opens a temporary file in the target's folder. 0, -2 for a null/empty path, -17 when the
// temporary file cannot be made.
int safeWriterOpen(const char *path, SafeWriter *writer);
// Records a failed write (-17, or -16 when the disk is full) on the writer; returns it.
int safeWriterCheck(SafeWriter *writer, bool ok);
// Flushes, closes and renames the temporary file over the target. 0, or the first failure
// (-16 disk full, -17 otherwise); on failure the temporary file is removed and the target is
// as it was.
int safeWriterCommit(SafeWriter *writer);
// Closes and removes the temporary file; the target stays as it was.
void safeWriterAbandon(SafeWriter *writer);

// Little-endian fields. Each returns 0, or -16/-17 when the write failed (also recorded on the writer).
int binWriteInt32(SafeWriter *writer, int32_t value);
int binWriteInt16(SafeWriter *writer, int16_t value);
int binWriteUInt8(SafeWriter *writer, uint8_t value);
int binWriteDouble(SafeWriter *writer, double value);
int binWriteFloat(SafeWriter *writer, float value);
int binWriteBytes(SafeWriter *writer, const void *data, size_t size);

// Reads from a file, at most `remaining` bytes.
struct BinReader {
  FILE *file = nullptr;
  uint64_t remaining = 0;
};

void binReaderInit(BinReader *reader, FILE *file, uint64_t limit);
// The fields: 0, or -18 when the budget or the file ends first.
int binReadInt32(BinReader *reader, int32_t *value);
int binReadInt16(BinReader *reader, int16_t *value);
int binReadUInt8(BinReader *reader, uint8_t *value);
int binReadDouble(BinReader *reader, double *value);
int binReadFloat(BinReader *reader, float *value);
int binReadBytes(BinReader *reader, void *data, size_t size);
int binSkip(BinReader *reader, uint64_t size);
// 0 when `count` records of `recordBytes` bytes can still be in the budget; -18 for a
// negative count or more than remains.
int binCheckCount(const BinReader *reader, int64_t count, uint64_t recordBytes);

// The size of an open file in bytes from its current position to its end; -1 when unknown.
int64_t fileioBytesLeft(FILE *file);

// Records written field by field with a sticky status: after the first failure nothing more is
// written, and `status` holds that failure.
struct FieldWriter {
  SafeWriter w;
  int status = 0;
  explicit FieldWriter(FILE *file) { w.file = file; }
  void i32(int32_t v);
  void f64(double v);
  // The whole fixed text field; its last byte is always written as 0.
  void text(const char *field, size_t size);
  void zeros(int doubles, int ints);
};

// Records read field by field within the bytes left in the file, with a sticky status. Doubles
// must be finite and a text field always ends in 0: anything else is a damaged record (-18).
struct FieldReader {
  BinReader r;
  int status = 0;
  explicit FieldReader(FILE *file);
  void i32(int32_t *v);
  void f64(double *v);
  void text(char *field, size_t size);
  void skip(uint64_t bytes);
};
