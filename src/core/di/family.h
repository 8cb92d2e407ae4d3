#pragma once

#include "core/di/notifier.h"
#include "core/di/provider.h"
#include "core/di/provider_base.h"
#include "core/utils/hash_combine.h"

#include <QDebug>
#include <QHash>
#include <QString>

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace talvio {

namespace di {

template <typename T>
struct IsTupleLike : std::false_type {};
template <typename... Ts>
struct IsTupleLike<std::tuple<Ts...>> : std::true_type {};
template <typename A, typename B>
struct IsTupleLike<std::pair<A, B>> : std::true_type {};

// Hash of a family argument: std::hash, else qHash; pairs and tuples by their parts.
template <typename Arg>
std::size_t hashArg(const Arg& arg) {
  if constexpr (IsTupleLike<Arg>::value) {
    return std::apply(
        [](const auto&... parts) {
          std::size_t seed = 0;
          ((seed = hashCombine(seed, hashArg(parts))), ...);
          return seed;
        },
        arg);
  } else if constexpr (requires { std::hash<Arg>{}(arg); }) {
    return std::hash<Arg>{}(arg);
  } else if constexpr (requires { qHash(arg); }) {
    return static_cast<std::size_t>(qHash(arg));
  } else {
    static_assert(sizeof(Arg) == 0, "a family argument needs std::hash or qHash");
  }
}

// Text form of a family argument: toString(), a QString, a number, a pair or
// tuple as "(a, b)", else what QDebug prints.
template <typename Arg>
QString argText(const Arg& arg) {
  if constexpr (requires {
                  { arg.toString() } -> std::convertible_to<QString>;
                }) {
    return arg.toString();
  } else if constexpr (std::is_convertible_v<const Arg&, QString>) {
    return QString(arg);
  } else if constexpr (std::is_same_v<Arg, bool>) {
    return arg ? QStringLiteral("true") : QStringLiteral("false");
  } else if constexpr (std::is_arithmetic_v<Arg>) {
    return QString::number(arg);
  } else if constexpr (std::is_enum_v<Arg>) {
    return QString::number(static_cast<std::underlying_type_t<Arg>>(arg));
  } else if constexpr (std::is_same_v<Arg, std::string>) {
    return QString::fromStdString(arg);
  } else if constexpr (IsTupleLike<Arg>::value) {
    return std::apply(
        [](const auto&... parts) {
          QStringList texts{argText(parts)...};
          return QStringLiteral("(") + texts.join(QStringLiteral(", ")) + QStringLiteral(")");
        },
        arg);
  } else if constexpr (requires(QDebug debug) { debug << arg; }) {
    QString text;
    QDebug(&text).noquote().nospace() << arg;
    return text;
  } else {
    return QStringLiteral("?");
  }
}

template <typename Arg>
const ArgOps* argOpsFor() {
  static_assert(std::equality_comparable<Arg>, "a family argument needs operator==");
  static const ArgOps ops{
      [](const void* a, const void* b) { return *static_cast<const Arg*>(a) == *static_cast<const Arg*>(b); },
      [](const void* a) { return argText(*static_cast<const Arg*>(a)); },
  };
  return &ops;
}

// The identity and options shared by all members of one family.
struct FamilyCore {
  QString name;
  ProviderOptions options;
};

ProviderKey memberKey(const FamilyCore* family, std::shared_ptr<const void> arg, const ArgOps* ops,
                      std::size_t argHash);

// A family of providers of kind P: calling it with an argument gives the member
// for that argument. `Build` takes (Ref&, const Arg&) for value and future
// providers, and (const Arg&) returning the notifier for notifier providers.
template <typename Arg, typename P, typename Build>
class FamilyOf {
 public:
  using Member = P;
  using Value = typename P::Value;

  FamilyOf(QString name, Build build, ProviderOptions options = {})
      : core_(std::make_shared<const FamilyCore>(FamilyCore{std::move(name), std::move(options)})),
        build_(std::make_shared<const Build>(std::move(build))) {}

  // The member for `arg`; members with equal arguments are the same provider.
  P operator()(Arg arg) const {
    auto shared = std::make_shared<const Arg>(std::move(arg));
    const std::size_t argHash = hashArg(*shared);
    auto def = makeMemberDef(build_, shared);
    return P(ProviderId{memberKey(core_.get(), std::move(shared), argOpsFor<Arg>(), argHash), std::move(def)});
  }

  const void* familyId() const { return core_.get(); }
  const QString& name() const { return core_->name; }

  // Replaces the build of every member.
  Override overrideWith(Build build) const {
    auto replacement = std::make_shared<const Build>(std::move(build));
    auto core = core_;
    return Override(core_.get(), [core, replacement](const std::shared_ptr<const void>& arg) {
      return makeMemberDef(core, replacement, std::static_pointer_cast<const Arg>(arg));
    });
  }

 private:
  std::shared_ptr<const ProviderDef> makeMemberDef(const std::shared_ptr<const Build>& build,
                                                   const std::shared_ptr<const Arg>& arg) const {
    return makeMemberDef(core_, build, arg);
  }
  static std::shared_ptr<const ProviderDef> makeMemberDef(const std::shared_ptr<const FamilyCore>& core,
                                                          const std::shared_ptr<const Build>& build,
                                                          const std::shared_ptr<const Arg>& arg) {
    if constexpr (std::is_invocable_v<const Build&, Ref&, const Arg&>) {
      return P::makeDef(core->name, core->options, [build, arg](Ref& ref) { return (*build)(ref, *arg); });
    } else {
      return P::makeDef(core->name, core->options, [build, arg] { return (*build)(*arg); });
    }
  }

  std::shared_ptr<const FamilyCore> core_;
  std::shared_ptr<const Build> build_;
};

}  // namespace di

// Providers of plain values keyed by an argument: family(arg) is a Provider<T>
// whose text form is "name(arg)"; it takes the family's name and options.
template <typename Arg, typename T>
using Family = di::FamilyOf<Arg, Provider<T>, std::function<T(Ref&, const Arg&)>>;

// Asynchronous providers keyed by an argument.
template <typename Arg, typename T>
using FutureFamily = di::FamilyOf<Arg, FutureProvider<T>, std::function<QCoro::Task<T>(Ref&, const Arg&)>>;

// Notifier providers keyed by an argument; each member's notifier is made by
// the factory from the argument (by default N(arg)).
template <typename Arg, typename N>
class NotifierFamily : public di::FamilyOf<Arg, NotifierProvider<N>, std::function<std::shared_ptr<N>(const Arg&)>> {
  using Base = di::FamilyOf<Arg, NotifierProvider<N>, std::function<std::shared_ptr<N>(const Arg&)>>;

 public:
  explicit NotifierFamily(QString name, ProviderOptions options = {}) requires std::constructible_from<N, const Arg&>
      : Base(
            std::move(name), [](const Arg& arg) { return std::make_shared<N>(arg); }, std::move(options)) {}
  NotifierFamily(QString name, std::function<std::shared_ptr<N>(const Arg&)> create, ProviderOptions options = {})
      : Base(std::move(name), std::move(create), std::move(options)) {}
};

template <typename Arg, typename N>
using AsyncNotifierFamily = NotifierFamily<Arg, N>;

}  // namespace talvio
