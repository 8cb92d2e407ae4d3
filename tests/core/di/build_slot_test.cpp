/*
 * Exercises a slot that a provider calls for its value while the building function is supplied
 * separately as a fill. The source is watched only inside the fill, so a change that reaches the
 * target shows that the target's own ref was handed through.
 */
#include "core/di/build_slot.h"
#include "core/di/di.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using ::testing::HasSubstr;

class BuildSlotSource : public Notifier<int> {
 public:
  int build(Ref&) override { return 1; }
  void set(int value) { setState(value); }
};

const NotifierProvider<BuildSlotSource> buildSlotSourceProvider{QStringLiteral("buildSlotSourceProvider")};
// constinit guarantees initialisation before any dynamic initialiser runs, so code in another
// static initialiser can't meet a half-built slot.
constinit BuildSlot<int> buildSlotTestSlot{"buildSlotTestSlot"};
const Provider<int> buildSlotTargetProvider{QStringLiteral("buildSlotTargetProvider"),
                                            [](Ref& ref) { return buildSlotTestSlot(ref) * 10; }};

TEST(BuildSlot, BuildsThroughItsOneFillWithTheProvidersRef) {
  {
    ProviderContainer container;
    try {
      container.read(buildSlotTargetProvider);
      FAIL() << "an empty slot built";
    } catch (const std::logic_error& error) {
      EXPECT_THAT(error.what(), HasSubstr("buildSlotTestSlot is not filled"));
    }
  }

  // Stays in place for the rest of the test, so the next fill finds the slot taken.
  const SlotFill fill{buildSlotTestSlot, [](Ref& ref) -> int { return ref.watch(buildSlotSourceProvider); }};
  try {
    buildSlotTestSlot.fill([](Ref&) -> int { return 0; });
    FAIL() << "a second fill was taken";
  } catch (const std::logic_error& error) {
    EXPECT_THAT(error.what(), HasSubstr("buildSlotTestSlot is filled twice"));
  }

  // What the fill watches, the provider watches.
  ProviderContainer container;
  // The source gives 1 and the target multiplies by 10; after set(4) it gives 40.
  EXPECT_EQ(container.read(buildSlotTargetProvider), 10);
  container.read(buildSlotSourceProvider.notifier())->set(4);
  EXPECT_EQ(container.read(buildSlotTargetProvider), 40);
}

}  // namespace
}  // namespace talvio
