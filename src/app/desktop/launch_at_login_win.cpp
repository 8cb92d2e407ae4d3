// The Windows form: the per-user Run key, named by the identifier, holding
// the quoted absolute program path and no arguments.
#include "app/desktop/launch_at_login.h"

#include "core/diagnostics/developer_log.h"

#include <QCoreApplication>
#include <QDir>

#include <windows.h>

namespace talvio {

namespace {

const wchar_t* const runKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::wstring valueName() { return QString::fromLatin1(NativeLaunchAtLoginService::identifier).toStdWString(); }

// Used both to write the value and to recognise it. C:/My Apps/t.exe becomes "C:\My Apps\t.exe",
// quotes included, so that the space does not split the path.
std::wstring command(const QString& program) {
  return (QLatin1Char('"') + QDir::toNativeSeparators(program) + QLatin1Char('"')).toStdWString();
}

}  // namespace

NativeLaunchAtLoginService::NativeLaunchAtLoginService(QString program, QString configHome)
    : program_(std::move(program)), configHome_(std::move(configHome)) {
  if (program_.isEmpty()) program_ = QCoreApplication::applicationFilePath();
}

QString NativeLaunchAtLoginService::entryPath() const { return {}; }

bool NativeLaunchAtLoginService::isSupported() const { return QDir::isAbsolutePath(program_); }

// On only when the stored text equals this program's command exactly, so a value that names a copy
// in another folder reads as off. A missing value, one of another type or one too long for the
// buffer gives a status other than success and reads as off too.
bool NativeLaunchAtLoginService::readEnabled() const {
  wchar_t data[2048];
  // In bytes, as the call expects: 2048 wide characters of two bytes make 4096.
  DWORD size = sizeof(data);
  const LSTATUS status =
      RegGetValueW(HKEY_CURRENT_USER, runKey, valueName().c_str(), RRF_RT_REG_SZ, nullptr, data, &size);
  return status == ERROR_SUCCESS && std::wstring(data) == command(program_);
}

bool NativeLaunchAtLoginService::write(bool on) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, runKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  LSTATUS status;
  if (on) {
    const std::wstring value = command(program_);
    // The length is in bytes and counts the closing null: a command of 20 characters passes 42.
    status = RegSetValueExW(key, valueName().c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  } else {
    status = RegDeleteValueW(key, valueName().c_str());
    // With no value to delete, the state asked for is already reached.
    if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

QCoro::Task<bool> NativeLaunchAtLoginService::isEnabled() {
  if (!isSupported()) co_return false;
  co_return readEnabled();
}

QCoro::Task<bool> NativeLaunchAtLoginService::setEnabled(bool on) {
  if (!isSupported()) co_return false;
  if (!write(on)) {
    developerLog(QStringLiteral("talvio.desktop"), LogLevel::warning,
                 QStringLiteral("the system refused to turn launch at login ") +
                     (on ? QStringLiteral("on") : QStringLiteral("off")));
  }
  // The state read back, not the success of the write: switching off successfully returns false.
  co_return readEnabled();
}

}  // namespace talvio
