#pragma once

#include <stdexcept>
#include <string>

namespace talvio {

class Ref;

// The part of a provider's build that the layer declaring the provider cannot
// write, because the work names features. The provider's build calls the slot
// with its own Ref; the composition root (src/wiring/) fills the slot once, at
// load time, with a SlotFill. What the fill watches, the provider watches.
//
//   // core/db/local_data_wipe_hooks.h
//   extern constinit BuildSlot<std::shared_ptr<const LocalDataWipeHooks>> localDataWipeHooksSlot;
//   // core/db/local_data_wipe_hooks.cpp
//   constinit BuildSlot<...> localDataWipeHooksSlot{"localDataWipeHooksSlot"};
//   const Provider<...> localDataWipeHooksProvider{..., [](Ref& ref) { return localDataWipeHooksSlot(ref); }};
//   // src/wiring/local_data_wipe_hooks.cpp
//   const SlotFill wipeHooksFill{localDataWipeHooksSlot, [](Ref& ref) -> std::shared_ptr<...> { ... }};
//
// A slot is constant-initialised, so a fill made during any library's static
// initialisation finds it ready.
template <typename T>
class BuildSlot {
 public:
  using Fill = T (*)(Ref&);

  constexpr explicit BuildSlot(const char* name) : name_(name) {}
  BuildSlot(const BuildSlot&) = delete;
  BuildSlot& operator=(const BuildSlot&) = delete;

  const char* name() const { return name_; }
  bool filled() const { return fill_ != nullptr; }

  // A second fill is a wiring mistake: throws std::logic_error.
  void fill(Fill fill) {
    if (fill_) throw std::logic_error(std::string(name_) + " is filled twice");
    fill_ = fill;
  }

  // Throws std::logic_error while nothing has filled the slot: the program was
  // linked without the composition root.
  T operator()(Ref& ref) const {
    if (!fill_) throw std::logic_error(std::string(name_) + " is not filled (src/wiring/ fills it)");
    return fill_(ref);
  }

 private:
  const char* name_;
  Fill fill_ = nullptr;
};

// Fills a slot when the library that defines it is loaded; declare one as a
// global (with a name of its own: unity batches share a namespace).
template <typename T>
struct SlotFill {
  SlotFill(BuildSlot<T>& slot, typename BuildSlot<T>::Fill fill) { slot.fill(fill); }
};

}  // namespace talvio
