/*
 * Compares untyped async states and throws for a missing value.
 */
#include "core/di/async_value.h"

namespace talvio::di {

bool asyncStatesEqual(const AsyncState& a, const AsyncState& b, EqualsFn dataEquals) {
  if (a.loading != b.loading || a.retrying != b.retrying || a.error != b.error) return false;
  // The same object, or no data on either side, needs no comparison function.
  if (a.data == b.data) return true;
  if (!a.data || !b.data || !dataEquals) return false;
  return dataEquals(a.data.get(), b.data.get());
}

void throwNoAsyncValue() { throw std::logic_error("AsyncValue has no value yet: it is still loading"); }

}  // namespace talvio::di
