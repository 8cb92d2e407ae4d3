#pragma once

// Short videos made by ffmpeg from its own test sources, for tests that need
// real files: a few kilobytes each, written once per test into its folder.

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace talvio {

// Runs ffmpeg with `arguments` and gives `output`; throws when it fails.
inline QString makeWithFfmpeg(const QString& output, QStringList arguments) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
  if (program.isEmpty()) throw std::runtime_error("ffmpeg is not installed (scripts/install-deps installs it)");
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  arguments.prepend(QStringLiteral("-y"));
  arguments.prepend(QStringLiteral("error"));
  arguments.prepend(QStringLiteral("-loglevel"));
  arguments.prepend(QStringLiteral("-nostdin"));
  arguments << output;
  process.start(program, arguments);
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    throw std::runtime_error("ffmpeg failed: " + process.readAll().toStdString());
  }
  return output;
}

// A video of ffmpeg's test pattern: `size` as "WxH", `seconds` long, MPEG-4
// part 2 in the container that the file name's extension names.
inline QString makeTestVideo(const QString& output, const QString& size, double seconds,
                             const QStringList& extra = {}) {
  QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc=duration=%1:size=%2:rate=10").arg(seconds).arg(size),
                        QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("5")};
  arguments << extra;
  return makeWithFfmpeg(output, arguments);
}

}  // namespace talvio
