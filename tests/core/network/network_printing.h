#pragma once

#include "core/domain/result.h"

#include <QString>

#include <ostream>

// Readable failure messages for the values network tests compare.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace talvio {

inline void PrintTo(const AppFailure& failure, std::ostream* os) { *os << failure.toString().toStdString(); }

template <class T>
void PrintTo(const Result<T>& result, std::ostream* os) {
  *os << result.toString().toStdString();
}

}  // namespace talvio
