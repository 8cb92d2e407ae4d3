/*
 * Simulates a power cut for SQLite by registering a VFS that forwards to the default one and
 * remembers each named file as of its last successful sync. layerOpen puts a PowerCutFile in front
 * of the real handle, and the other file callbacks reach the real file through it. layerSync and
 * layerDelete report to the PowerCutVfs, whose cutPowerInto writes the remembered contents to
 * another directory. The callbacks are plain functions, so they find their state in the globals
 * below, which the constructor sets. The object must exist before the connections are opened and
 * outlive them.
 */
#include "support/power_cut_vfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlcipher/sqlite3.h>

#include <cstring>
#include <stdexcept>

namespace talvio {

namespace {

// The layer: the default file system, plus a copy of each file at each sync.
struct PowerCutFile {
  // Must stay first: SQLite only knows a sqlite3_file pointer, which the callbacks cast back to
  // PowerCutFile.
  sqlite3_file base;
  // Points just behind this struct, into the same block SQLite allocated, so it is never freed on
  // its own.
  sqlite3_file* real;
  PowerCutVfs* owner;
  // An owned copy, freed on close or on a failed open; null for a temporary file without a name.
  char* path;
};

sqlite3_vfs* underlying = nullptr;
PowerCutVfs* active = nullptr;
// SQLite keeps pointers to this and to layerIo, so both need static storage.
sqlite3_vfs layerVfs;
sqlite3_io_methods layerIo;

sqlite3_file* realOf(sqlite3_file* file) { return reinterpret_cast<PowerCutFile*>(file)->real; }

int layerClose(sqlite3_file* file) {
  auto* own = reinterpret_cast<PowerCutFile*>(file);
  const int code = own->real->pMethods ? own->real->pMethods->xClose(own->real) : SQLITE_OK;
  sqlite3_free(own->path);
  return code;
}

int layerRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  return realOf(file)->pMethods->xRead(realOf(file), buffer, amount, offset);
}

int layerWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  return realOf(file)->pMethods->xWrite(realOf(file), buffer, amount, offset);
}

int layerTruncate(sqlite3_file* file, sqlite3_int64 size) {
  return realOf(file)->pMethods->xTruncate(realOf(file), size);
}

int layerSync(sqlite3_file* file, int flags) {
  auto* own = reinterpret_cast<PowerCutFile*>(file);
  // The real sync comes first: if it fails, the earlier copy stays. With 4096 bytes synced and
  // 4096 more only written, the remembered file is still 4096 long.
  const int code = own->real->pMethods->xSync(own->real, flags);
  if (code != SQLITE_OK || !own->path) return code;
  // What the disk holds from now on: the file as it stands.
  sqlite3_int64 size = 0;
  own->real->pMethods->xFileSize(own->real, &size);
  QByteArray content(qsizetype(size), '\0');
  if (size > 0) own->real->pMethods->xRead(own->real, content.data(), int(size), 0);
  own->owner->synced(QString::fromUtf8(own->path), std::move(content));
  return code;
}

int layerFileSize(sqlite3_file* file, sqlite3_int64* size) {
  return realOf(file)->pMethods->xFileSize(realOf(file), size);
}

int layerLock(sqlite3_file* file, int level) { return realOf(file)->pMethods->xLock(realOf(file), level); }
int layerUnlock(sqlite3_file* file, int level) { return realOf(file)->pMethods->xUnlock(realOf(file), level); }
int layerCheckReservedLock(sqlite3_file* file, int* out) {
  return realOf(file)->pMethods->xCheckReservedLock(realOf(file), out);
}
int layerFileControl(sqlite3_file* file, int op, void* arg) {
  return realOf(file)->pMethods->xFileControl(realOf(file), op, arg);
}
int layerSectorSize(sqlite3_file* file) { return realOf(file)->pMethods->xSectorSize(realOf(file)); }
int layerDeviceCharacteristics(sqlite3_file* file) {
  return realOf(file)->pMethods->xDeviceCharacteristics(realOf(file));
}
// The shared-memory calls pass through and nothing is remembered of them; SQLite rebuilds the WAL
// index from the WAL file when it is missing.
int layerShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
  return realOf(file)->pMethods->xShmMap(realOf(file), region, size, extend, out);
}
int layerShmLock(sqlite3_file* file, int offset, int n, int flags) {
  return realOf(file)->pMethods->xShmLock(realOf(file), offset, n, flags);
}
void layerShmBarrier(sqlite3_file* file) { realOf(file)->pMethods->xShmBarrier(realOf(file)); }
int layerShmUnmap(sqlite3_file* file, int deleteFlag) {
  return realOf(file)->pMethods->xShmUnmap(realOf(file), deleteFlag);
}
// No memory-mapped reads: every read goes through xRead.
int layerFetch(sqlite3_file*, sqlite3_int64, int, void** out) {
  *out = nullptr;
  // Success with a null pointer tells SQLite to fall back to xRead.
  return SQLITE_OK;
}
int layerUnfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

int layerOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  auto* own = reinterpret_cast<PowerCutFile*>(file);
  own->real = reinterpret_cast<sqlite3_file*>(own + 1);
  own->owner = active;
  own->path = name ? sqlite3_mprintf("%s", name) : nullptr;
  const int code = underlying->xOpen(underlying, name, own->real, flags, outFlags);
  // Null methods tell SQLite not to call xClose, which is why the path is freed here on failure.
  file->pMethods = code == SQLITE_OK ? &layerIo : nullptr;
  if (code != SQLITE_OK) {
    sqlite3_free(own->path);
    own->path = nullptr;
  }
  return code;
}

int layerDelete(sqlite3_vfs*, const char* name, int syncDirectory) {
  const int code = underlying->xDelete(underlying, name, syncDirectory);
  // A deletion counts as durable at once, whatever syncDirectory says. A rollback journal that
  // came back in the copy would make SQLite undo a finished commit.
  if (code == SQLITE_OK && active) active->deleted(QString::fromUtf8(name));
  return code;
}

int layerAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
  return underlying->xAccess(underlying, name, flags, out);
}

int layerFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return underlying->xFullPathname(underlying, name, size, out);
}

}  // namespace

PowerCutVfs::PowerCutVfs() {
  if (active) throw std::logic_error("one power cut layer at a time");
  // Must run before the layer is registered as the default, or it would find the layer itself.
  underlying = sqlite3_vfs_find(nullptr);
  active = this;
  // Entries not replaced below, such as randomness and sleeping, keep the default's functions and
  // data.
  layerVfs = *underlying;
  layerVfs.zName = "talvio-power-cut";
  // SQLite allocates this much per file: the wrapper with the real handle behind it.
  layerVfs.szOsFile = int(sizeof(PowerCutFile)) + underlying->szOsFile;
  layerVfs.pNext = nullptr;
  layerVfs.xOpen = &layerOpen;
  layerVfs.xDelete = &layerDelete;
  layerVfs.xAccess = &layerAccess;
  layerVfs.xFullPathname = &layerFullPathname;
  std::memset(&layerIo, 0, sizeof(layerIo));
  // Version 3 announces the shared-memory and fetch methods, so all of them must be set.
  layerIo.iVersion = 3;
  layerIo.xClose = &layerClose;
  layerIo.xRead = &layerRead;
  layerIo.xWrite = &layerWrite;
  layerIo.xTruncate = &layerTruncate;
  layerIo.xSync = &layerSync;
  layerIo.xFileSize = &layerFileSize;
  layerIo.xLock = &layerLock;
  layerIo.xUnlock = &layerUnlock;
  layerIo.xCheckReservedLock = &layerCheckReservedLock;
  layerIo.xFileControl = &layerFileControl;
  layerIo.xSectorSize = &layerSectorSize;
  layerIo.xDeviceCharacteristics = &layerDeviceCharacteristics;
  layerIo.xShmMap = &layerShmMap;
  layerIo.xShmLock = &layerShmLock;
  layerIo.xShmBarrier = &layerShmBarrier;
  layerIo.xShmUnmap = &layerShmUnmap;
  layerIo.xFetch = &layerFetch;
  layerIo.xUnfetch = &layerUnfetch;
  // The 1 makes it the default, so connections that name no VFS go through the layer.
  sqlite3_vfs_register(&layerVfs, 1);
}

PowerCutVfs::~PowerCutVfs() {
  // Connections opened through the layer must be closed by now.
  sqlite3_vfs_unregister(&layerVfs);
  // Registering it again makes it the default once more.
  sqlite3_vfs_register(underlying, 1);
  active = nullptr;
}

void PowerCutVfs::synced(const QString& path, QByteArray content) {
  // Connections on different threads may sync at the same time.
  std::lock_guard lock(mutex_);
  // Replaces any earlier copy. The absolute path makes the same file give the same key here, in
  // deleted and in cutPowerInto.
  durable_.insert(QFileInfo(path).absoluteFilePath(), std::move(content));
}

void PowerCutVfs::deleted(const QString& path) {
  std::lock_guard lock(mutex_);
  durable_.remove(QFileInfo(path).absoluteFilePath());
}

void PowerCutVfs::cutPowerInto(const QString& fromDirectory, const QString& toDirectory) const {
  std::lock_guard lock(mutex_);
  const QDir from(fromDirectory);
  QDir().mkpath(toDirectory);
  for (auto it = durable_.begin(); it != durable_.end(); ++it) {
    const QFileInfo file(it.key());
    // Takes files directly in the directory, not in those below it. Paths are compared as text,
    // with symbolic links unresolved.
    if (QFileInfo(file.absolutePath()).absoluteFilePath() != from.absolutePath()) continue;
    QFile out(QDir(toDirectory).filePath(file.fileName()));
    // Overwrites a file of the same name; others already in the target stay. A file that was never
    // synced has no entry and so is not written.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write the copy");
    out.write(it.value());
  }
}

}  // namespace talvio
