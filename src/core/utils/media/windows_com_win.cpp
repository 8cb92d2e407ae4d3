#include "core/utils/media/windows_com.h"

#include <windows.h>

#include <stdexcept>

namespace talvio {

namespace {

using CoInitializeExFunction = HRESULT(WINAPI*)(LPVOID reserved, DWORD flags);
constexpr DWORD kApartmentThreaded = 0x2;  // COINIT_APARTMENTTHREADED

CoInitializeExFunction lookUpCoInitializeEx() {
  HMODULE ole32 = LoadLibraryW(L"ole32.dll");
  if (!ole32) return nullptr;
  return reinterpret_cast<CoInitializeExFunction>(reinterpret_cast<void*>(GetProcAddress(ole32, "CoInitializeEx")));
}

}  // namespace

std::int32_t WindowsCom::addApartmentReference() {
  // Looked up once; the library stays loaded for the life of the process.
  static const CoInitializeExFunction coInitializeEx = lookUpCoInitializeEx();
  if (!coInitializeEx) throw std::runtime_error("CoInitializeEx is not available");
  return static_cast<std::int32_t>(coInitializeEx(nullptr, kApartmentThreaded));
}

}  // namespace talvio
