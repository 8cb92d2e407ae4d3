#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <mutex>

namespace talvio {

// What a disk holds after a power cut: only what SQLite synced. While it
// exists, every SQLite file opened goes through a thin layer over the default
// file system that keeps a copy of each file as it stood at its last sync
// (and forgets a deleted file). cutPowerInto() writes those copies into
// another folder: a store opened there is the store after a power cut at
// that moment, whatever the writers had written but not synced.
class PowerCutVfs {
 public:
  PowerCutVfs();
  ~PowerCutVfs();
  PowerCutVfs(const PowerCutVfs&) = delete;
  PowerCutVfs& operator=(const PowerCutVfs&) = delete;

  // Copies the synced state of every file of `fromDirectory` into `toDirectory`
  // (same names); a file never synced is not there at all.
  void cutPowerInto(const QString& fromDirectory, const QString& toDirectory) const;

  // Called by the layer.
  void synced(const QString& path, QByteArray content);
  void deleted(const QString& path);

 private:
  mutable std::mutex mutex_;
  QHash<QString, QByteArray> durable_;
};

}  // namespace talvio
