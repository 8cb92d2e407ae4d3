/*
 * Stores screen builders by route name and looks them up when a page is built. The registration
 * structs fill one shared registry from their constructors, possibly before main runs. Mistakes
 * made while registering are therefore collected, and reported together once check is given the
 * route table.
 */
#include "core/router/screen_registry.h"

#include "core/router/route_definition.h"

#include <stdexcept>

namespace talvio {

namespace {

void collectNames(const std::vector<RouteDefinition>& routes, QStringList& names) {
  for (const RouteDefinition& route : routes) {
    names.append(route.name);
    collectNames(route.children, names);
  }
}

}  // namespace

ScreenRegistry& ScreenRegistry::app() {
  // Created on first use, so globals in other source files can register in whatever order they are
  // initialised.
  static ScreenRegistry registry;
  return registry;
}

void ScreenRegistry::add(const QString& routeName, ScreenBuilder builder) {
  // emplace keeps the first builder; a second one is dropped and noted.
  if (!builders_.emplace(routeName, std::move(builder)).second) {
    mistakes_.append(QStringLiteral("a second screen for the route ") + routeName);
  }
}

void ScreenRegistry::addFallback(const QString& routeName, ScreenBuilder builder) {
  if (!fallbacks_.emplace(routeName, std::move(builder)).second) {
    mistakes_.append(QStringLiteral("a second fallback for the route ") + routeName);
  }
}

void ScreenRegistry::setShell(ShellBuilder builder) {
  if (shell_) mistakes_.append(QStringLiteral("a second shell frame"));
  // Unlike add, the later frame replaces the earlier one.
  shell_ = std::move(builder);
}

const ScreenBuilder* ScreenRegistry::find(const QString& routeName) const {
  // The pointer leads into the map and stays valid when other routes are added later.
  if (const auto it = builders_.find(routeName); it != builders_.end()) return &it->second;
  const auto fallback = fallbacks_.find(routeName);
  return fallback == fallbacks_.end() ? nullptr : &fallback->second;
}

void ScreenRegistry::check(const RouteTable& table) const {
  QStringList names;
  for (const auto& branch : table.branches) collectNames(branch.routes, names);
  collectNames(table.routes, names);
  // Works on a copy, so checking again does not repeat earlier findings.
  QStringList mistakes = mistakes_;
  for (const auto* registered : {&builders_, &fallbacks_}) {
    for (const auto& [name, builder] : *registered) {
      if (!names.contains(name)) mistakes.append(QStringLiteral("a screen for the unknown route ") + name);
    }
  }
  if (!mistakes.isEmpty()) throw std::logic_error(mistakes.join(QStringLiteral("; ")).toStdString());
}

ScreenRegistration::ScreenRegistration(const char* routeName, ScreenBuilder builder) {
  ScreenRegistry::app().add(QString::fromUtf8(routeName), std::move(builder));
}

ScreenFallbackRegistration::ScreenFallbackRegistration(const char* routeName, ScreenBuilder builder) {
  ScreenRegistry::app().addFallback(QString::fromUtf8(routeName), std::move(builder));
}

ShellRegistration::ShellRegistration(ShellBuilder builder) { ScreenRegistry::app().setShell(std::move(builder)); }

}  // namespace talvio
