/*
 * Writes files through a temporary that replaces the target only on commit, and reads binary data
 * against a budget of remaining bytes. A writer goes through safeWriterOpen, any number of writes,
 * then safeWriterCommit or safeWriterAbandon; the first write failure is remembered and makes the
 * commit discard the temporary. Numbers pass through toLittle and fromLittle, so the stored bytes
 * are little-endian on any host. FieldWriter and FieldReader add a sticky status, which lets
 * callers process a run of fields and test once at the end.
 */
#include "core/fileio.h"

#include "core/status.h"

#include <type_traits>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


namespace {

// Reads errno, so it has to run right after the failing call, before another library call can
// change it.
int writeFailure() { return errno == ENOSPC || errno == EDQUOT ? ST_DISK_FULL : ST_WRITE_FAILED; }

template <typename T>
void toLittle(T value, unsigned char *out) {
  using U = std::conditional_t<sizeof(T) == 8, uint64_t,
                               std::conditional_t<sizeof(T) == 4, uint32_t, std::conditional_t<sizeof(T) == 2, uint16_t, uint8_t>>>;
  U bits;
  std::memcpy(&bits, &value, sizeof bits);
  // Shifting the value, not copying its memory, fixes the byte order: int32_t 258 becomes 2, 1, 0,
  // 0.
  for (size_t i = 0; i < sizeof bits; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

template <typename T>
T fromLittle(const unsigned char *in) {
  using U = std::conditional_t<sizeof(T) == 8, uint64_t,
                               std::conditional_t<sizeof(T) == 4, uint32_t, std::conditional_t<sizeof(T) == 2, uint16_t, uint8_t>>>;
  U bits = 0;
  // The inner cast widens the byte before the shift; shifting a plain int by 32 or more for an
  // 8-byte field would be undefined.
  for (size_t i = 0; i < sizeof bits; ++i) bits |= static_cast<U>(static_cast<U>(in[i]) << (8 * i));
  T value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

template <typename T>
int writeField(SafeWriter *writer, T value) {
  unsigned char buf[sizeof(T)];
  toLittle(value, buf);
  return binWriteBytes(writer, buf, sizeof buf);
}

template <typename T>
int readField(BinReader *reader, T *value) {
  unsigned char buf[sizeof(T)];
  int st = binReadBytes(reader, buf, sizeof buf);
  // On a failed read the caller's value stays untouched.
  if (st != ST_OK) return st;
  *value = fromLittle<T>(buf);
  return ST_OK;
}

}  // namespace

int safeWriterOpen(const char *path, SafeWriter *writer) {
  if (!writer || !path || !*path) return STATUS_ERR(ST_BAD_ARGS);
  writer->target = path;
  // Placed beside the target because rename cannot cross file systems.
  writer->temp = writer->target + ".tmpXXXXXX";
  writer->failed = ST_OK;
  // Stays null until the open has fully succeeded, so commit and abandon refuse or ignore a writer
  // whose open failed.
  writer->file = nullptr;
  int fd = mkstemp(writer->temp.data());
  if (fd < 0) return STATUS_ERR(ST_WRITE_FAILED);
  // Keep the permissions an ordinary new file would get.
  mode_t mask = umask(0);
  // The mask can only be read by setting it, so it is put back at once.
  umask(mask);
  // mkstemp creates the file for its owner alone; with a mask of 022 this widens it to 0644.
  fchmod(fd, 0666 & ~mask);
  writer->file = fdopen(fd, "wb");
  if (!writer->file) {
    close(fd);
    unlink(writer->temp.c_str());
    return STATUS_ERR(ST_WRITE_FAILED);
  }
  return ST_OK;
}

int safeWriterCheck(SafeWriter *writer, bool ok) {
  // Only the first failure is kept, since later errors are often just its consequences.
  if (!ok && writer->failed == ST_OK) writer->failed = writeFailure();
  return ok ? ST_OK : writer->failed;
}

int safeWriterCommit(SafeWriter *writer) {
  if (!writer || !writer->file) return STATUS_ERR(ST_BAD_ARGS);
  int st = writer->failed;
  if (st == ST_OK && std::fflush(writer->file) != 0) st = writeFailure();
  // The data must reach the disk before the rename, or a crash could leave the target's name on
  // incomplete contents. EINVAL is tolerated because it marks a file that does not support
  // syncing.
  if (st == ST_OK && fsync(fileno(writer->file)) != 0 && errno != EINVAL) st = writeFailure();
  // The close stands first in the condition so that it runs even after an earlier failure; it can
  // also report a write error of its own.
  if (std::fclose(writer->file) != 0 && st == ST_OK) st = writeFailure();
  writer->file = nullptr;
  // The target is touched only here, so a failure up to this point leaves its previous contents in
  // place.
  if (st == ST_OK && std::rename(writer->temp.c_str(), writer->target.c_str()) != 0) st = ST_WRITE_FAILED;
  if (st != ST_OK) {
    unlink(writer->temp.c_str());
    return STATUS_ERR(st);
  }
  return ST_OK;
}

void safeWriterAbandon(SafeWriter *writer) {
  if (!writer || !writer->file) return;
  std::fclose(writer->file);
  writer->file = nullptr;
  unlink(writer->temp.c_str());
}

int binWriteBytes(SafeWriter *writer, const void *data, size_t size) {
  if (!writer || !writer->file) return STATUS_ERR(ST_BAD_ARGS);
  // After one failure nothing more is written, so the file cannot continue with a gap in it.
  if (writer->failed != ST_OK) return writer->failed;
  if (size == 0) return ST_OK;
  int st = safeWriterCheck(writer, std::fwrite(data, 1, size, writer->file) == size);
  return st == ST_OK ? ST_OK : STATUS_ERR(st);
}

int binWriteInt32(SafeWriter *writer, int32_t value) { return writeField(writer, value); }
int binWriteInt16(SafeWriter *writer, int16_t value) { return writeField(writer, value); }
int binWriteUInt8(SafeWriter *writer, uint8_t value) { return writeField(writer, value); }
int binWriteDouble(SafeWriter *writer, double value) { return writeField(writer, value); }
int binWriteFloat(SafeWriter *writer, float value) { return writeField(writer, value); }

void binReaderInit(BinReader *reader, FILE *file, uint64_t limit) {
  reader->file = file;
  reader->remaining = limit;
}

int binReadBytes(BinReader *reader, void *data, size_t size) {
  if (!reader || !reader->file) return STATUS_ERR(ST_BAD_ARGS);
  // Refused before anything is read, so the position and the budget stay as they were.
  if (size > reader->remaining) return STATUS_ERR(ST_READ_FAILED);
  if (size == 0) return ST_OK;
  if (std::fread(data, 1, size, reader->file) != size) {
    // After a short read the position is uncertain; a zero budget makes every later read of one
    // byte or more fail too.
    reader->remaining = 0;
    return STATUS_ERR(ST_READ_FAILED);
  }
  reader->remaining -= size;
  return ST_OK;
}

int binReadInt32(BinReader *reader, int32_t *value) { return readField(reader, value); }
int binReadInt16(BinReader *reader, int16_t *value) { return readField(reader, value); }
int binReadUInt8(BinReader *reader, uint8_t *value) { return readField(reader, value); }
int binReadDouble(BinReader *reader, double *value) { return readField(reader, value); }
int binReadFloat(BinReader *reader, float *value) { return readField(reader, value); }

int binSkip(BinReader *reader, uint64_t size) {
  if (!reader || !reader->file) return STATUS_ERR(ST_BAD_ARGS);
  if (size > reader->remaining) return STATUS_ERR(ST_READ_FAILED);
  // Skips by reading, which also works on streams that cannot seek and notices a file that ends
  // early. 10000 bytes go as 4096, 4096 and 1808.
  unsigned char buf[4096];
  while (size > 0) {
    size_t chunk = size < sizeof buf ? static_cast<size_t>(size) : sizeof buf;
    int st = binReadBytes(reader, buf, chunk);
    if (st != ST_OK) return st;
    size -= chunk;
  }
  return ST_OK;
}

int binCheckCount(const BinReader *reader, int64_t count, uint64_t recordBytes) {
  if (!reader || count < 0) return STATUS_ERR(ST_READ_FAILED);
  if (count == 0) return ST_OK;
  // Divides instead of multiplying, as count * recordBytes could overflow. With 100 bytes left and
  // 24-byte records, 4 pass and 5 fail. Call it before allocating for a count read from a file.
  if (recordBytes != 0 && static_cast<uint64_t>(count) > reader->remaining / recordBytes)
    return STATUS_ERR(ST_READ_FAILED);
  return ST_OK;
}

int64_t fileioBytesLeft(FILE *file) {
  if (!file) return -1;
  long here = std::ftell(file);
  if (here < 0) return -1;
  struct stat st {};
  // Only a regular file has a meaningful size; a pipe gives -1, meaning unknown.
  if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size >= here ? static_cast<int64_t>(st.st_size - here) : 0;
}

void FieldWriter::i32(int32_t v) {
  if (status == ST_OK) status = binWriteInt32(&w, v);
}

void FieldWriter::f64(double v) {
  if (status == ST_OK) status = binWriteDouble(&w, v);
}

void FieldWriter::text(const char *field, size_t size) {
  // Takes size - 1 bytes and adds its own terminator, so the field fills exactly `size` bytes and
  // ends in zero. `size` must be at least 1.
  if (status == ST_OK) status = binWriteBytes(&w, field, size - 1);
  if (status == ST_OK) status = binWriteUInt8(&w, 0);
}

void FieldWriter::zeros(int doubles, int ints) {
  // Doubles come before ints: zeros(2, 3) writes 16 + 12 = 28 bytes.
  for (int i = 0; i < doubles; ++i) f64(0.0);
  for (int i = 0; i < ints; ++i) i32(0);
}

FieldReader::FieldReader(FILE *file) {
  const int64_t left = fileioBytesLeft(file);
  // With an unknown length the budget is practically unlimited, and only the end of the data stops
  // a read.
  binReaderInit(&r, file, left >= 0 ? static_cast<uint64_t>(left) : UINT64_MAX);
}

void FieldReader::i32(int32_t *v) {
  if (status == ST_OK) status = binReadInt32(&r, v);
}

void FieldReader::f64(double *v) {
  if (status == ST_OK) status = binReadDouble(&r, v);
  // Infinities and NaN count as a read failure. The value has already been stored by then, so test
  // status before using it.
  if (status == ST_OK && !std::isfinite(*v)) status = STATUS_ERR(ST_READ_FAILED);
}

void FieldReader::text(char *field, size_t size) {
  if (status == ST_OK) status = binReadBytes(&r, field, size);
  // Runs even after a failure, so the field is terminated either way; `size` must be at least 1.
  field[size - 1] = '\0';
}

void FieldReader::skip(uint64_t bytes) {
  if (status == ST_OK) status = binSkip(&r, bytes);
}
