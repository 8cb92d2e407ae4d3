#include "core/utils/library_symbol.h"

#include <gtest/gtest.h>

#include <cmath>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

struct MathCalls {
  decltype(&::cos) cosine = nullptr;
  decltype(&::sqrt) squareRoot = nullptr;
};

TEST(LibraryCalls, FillTheTableOrNameWhatIsMissing) {
  MathCalls calls;
  EXPECT_FALSE(openLibraryCalls("libm.so.6", RTLD_LAZY | RTLD_LOCAL, [&calls](const auto& find) {
    find("cos", calls.cosine);
    find("sqrt", calls.squareRoot);
  }));
  ASSERT_NE(calls.squareRoot, nullptr);
  EXPECT_EQ(calls.squareRoot(81.0), 9.0);

  // The first missing call is named, though later ones are looked up too.
  MathCalls partial;
  const auto lacking = openLibraryCalls("libm.so.6", RTLD_LAZY | RTLD_LOCAL, [&partial](const auto& find) {
    find("no_such_call", partial.cosine);
    find("nor_this_one", partial.squareRoot);
  });
  ASSERT_TRUE(lacking);
  EXPECT_TRUE(lacking->loaded);
  EXPECT_EQ(lacking->detail, QStringLiteral("no_such_call"));

  // A library that is not there: the loader's own words, and nothing looked up.
  bool lookedUp = false;
  const auto absent = openLibraryCalls("libtalvio-no-such-library.so.0", RTLD_LAZY | RTLD_LOCAL,
                                       [&lookedUp](const auto&) { lookedUp = true; });
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->loaded);
  EXPECT_TRUE(absent->detail.contains(QStringLiteral("libtalvio-no-such-library.so.0")));
  EXPECT_FALSE(lookedUp);
}

}  // namespace
}  // namespace talvio
