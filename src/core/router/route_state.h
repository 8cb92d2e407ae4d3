#pragma once

#include <QMap>
#include <QString>

#include <any>
#include <optional>

namespace talvio {

// What a route's screen and redirect see of the location being shown.
struct RouteState {
  // The whole location ("/chats/people/u1?chat=c9").
  QString uri;
  // The part of the path this route matched ("/chats/people/u1").
  QString matchedLocation;
  // The route's name and full path pattern ("person", "/chats/people/:userId").
  QString name;
  QString fullPath;
  QMap<QString, QString> pathParameters;
  QMap<QString, QString> queryParameters;
  // The value the navigation passed along with the location (go or push), if any.
  std::any extra;
  QString pageKey;

  // The decoded path parameter; empty when the route has none of that name.
  QString pathParameter(const QString& name) const { return pathParameters.value(name); }
  // The query parameter; absent when missing or empty.
  std::optional<QString> nonEmptyQueryParameter(const QString& name) const {
    const QString value = queryParameters.value(name);
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
  }
  // The extra value when it holds a T, else null.
  template <typename T>
  const T* extraAs() const {
    return std::any_cast<T>(&extra);
  }
};

}  // namespace talvio
