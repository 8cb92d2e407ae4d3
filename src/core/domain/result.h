#pragma once

#include "core/domain/app_failure.h"
#include "core/utils/hash_combine.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

class QByteArray;

namespace talvio {

// ---- Text forms of values, as Ok(...) prints them ----------------------------
// Overloads for common types; a type with toString() prints through it. Add an
// overload beside a type that needs another form.

QString toText(const QString& value);
QString toText(const char* value);
QString toText(bool value);
QString toText(double value);
// Bytes print as their length only: they may hold keys.
QString toText(const QByteArray& value);

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) QString toText(T value) { return QString::number(value); }

template <class T>
requires requires(const T& v) {
  { v.toString() } -> std::convertible_to<QString>;
}
QString toText(const T& value) { return value.toString(); }

// Declared together so that nested containers find each other.
template <class T>
QString toText(const std::optional<T>& value);
template <class T>
QString toText(const QList<T>& values);
template <class T>
QString toText(const std::vector<T>& values);

namespace detail {
QString joinListText(const QStringList& items);
}  // namespace detail

template <class T>
QString toText(const std::optional<T>& value) {
  return value ? toText(*value) : QStringLiteral("null");
}

template <class T>
QString toText(const QList<T>& values) {
  QStringList items;
  items.reserve(values.size());
  for (const T& value : values) items.append(toText(value));
  return detail::joinListText(items);
}

template <class T>
QString toText(const std::vector<T>& values) {
  QStringList items;
  items.reserve(static_cast<qsizetype>(values.size()));
  for (const T& value : values) items.append(toText(value));
  return detail::joinListText(items);
}

// ---- Result ------------------------------------------------------------------

template <class T>
struct Ok {
  T value;
  bool operator==(const Ok&) const = default;
};

// The Ok of an operation without a value.
template <>
struct Ok<void> {
  bool operator==(const Ok&) const = default;
};

template <class T>
Ok(T) -> Ok<T>;
Ok()->Ok<void>;

struct Err {
  AppFailure failure;
  bool operator==(const Err&) const = default;
};

namespace detail {
using ::talvio::hashCombine;

template <class T>
std::size_t hashOfValue(const T& value) {
  if constexpr (requires { std::hash<T>{}(value); }) {
    return std::hash<T>{}(value);
  } else {
    return qHash(value);
  }
}
}  // namespace detail

// The outcome of an operation that can fail: Ok with the value or Err with the
// failure. Take it apart with ok() / err() (or variant()); a failed operation
// never throws.
template <class T>
class Result {
 public:
  using Value = T;
  using Variant = std::variant<Ok<T>, Err>;

  Result(Ok<T> ok) : variant_(std::move(ok)) {}
  Result(Err err) : variant_(std::move(err)) {}
  // Ok(5) for a Result<qint64>, Ok("text") for a Result<QString>.
  template <class U>
  requires(!std::is_same_v<U, T> && !std::is_void_v<T> && std::is_constructible_v<T, U&&>) Result(Ok<U> ok)
      : variant_(Ok<T>{T(std::move(ok.value))}) {}

  const Variant& variant() const { return variant_; }
  const Ok<T>* ok() const { return std::get_if<Ok<T>>(&variant_); }
  const Err* err() const { return std::get_if<Err>(&variant_); }

  // An Ok holding f(value), or an Err of the new type with the same failure;
  // f is not called for an Err. For Result<void>, f takes no argument.
  template <class F>
  auto map(F&& f) const& {
    if constexpr (std::is_void_v<T>) {
      return mapWith<std::invoke_result_t<F>>(std::forward<F>(f));
    } else {
      return mapWith<std::invoke_result_t<F, const T&>>(std::forward<F>(f));
    }
  }

  QString toString() const {
    if (const Err* e = err()) return QStringLiteral("Err(") + e->failure.toString() + QLatin1Char(')');
    if constexpr (std::is_void_v<T>) {
      return QStringLiteral("Ok(null)");
    } else {
      return QStringLiteral("Ok(") + toText(ok()->value) + QLatin1Char(')');
    }
  }

  std::size_t hash() const {
    const std::size_t kind = variant_.index();
    if (const Err* e = err()) return detail::hashCombine(kind, e->failure.hash());
    if constexpr (std::is_void_v<T>) {
      return kind;
    } else {
      return detail::hashCombine(kind, detail::hashOfValue(ok()->value));
    }
  }

  bool operator==(const Result&) const = default;

 private:
  template <class R, class F>
  Result<R> mapWith(F&& f) const {
    if (const Err* e = err()) return *e;
    if constexpr (std::is_void_v<T> && std::is_void_v<R>) {
      std::invoke(std::forward<F>(f));
      return Ok<void>{};
    } else if constexpr (std::is_void_v<T>) {
      return Ok<R>{std::invoke(std::forward<F>(f))};
    } else if constexpr (std::is_void_v<R>) {
      std::invoke(std::forward<F>(f), ok()->value);
      return Ok<void>{};
    } else {
      return Ok<R>{std::invoke(std::forward<F>(f), ok()->value)};
    }
  }

  Variant variant_;
};

template <class T>
std::size_t qHash(const Result<T>& result, std::size_t seed = 0) {
  return result.hash() ^ seed;
}

}  // namespace talvio

template <class T>
struct std::hash<talvio::Result<T>> {
  std::size_t operator()(const talvio::Result<T>& result) const { return result.hash(); }
};
