/*
 * Lays out an inline error at two widths and checks its height, its text position and what
 * assistive technology is told. A short message is as tall as the icon, a wrapped one as tall as
 * its lines.
 */
#include "core/widgets/tl_text.h"
#include "features/auth/presentation/auth_inline_error.h"
#include "support/ui_kit.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

TEST(AuthInlineError, WrapsBesideTheIconOnTwentyPixelLinesAndStaysALiveRegion) {
  ensureUiKit();
  AuthInlineError error(QStringLiteral("Talvio cannot connect."));
  error.resize(400, error.heightForWidth(400));
  error.show();
  EXPECT_TRUE(error.isLiveRegion());
  EXPECT_EQ(error.accessibleLabel(), QStringLiteral("Talvio cannot connect."));
  EXPECT_EQ(error.messageText()->x(), AuthInlineError::iconSize + AuthInlineError::gap);
  EXPECT_EQ(error.messageText()->colorRole(), ColorRole::danger);
  const int oneLine = error.heightForWidth(400);
  EXPECT_EQ(oneLine, 21);  // the icon, 1 px down, is the taller part

  error.setMessage(
      QStringLiteral("Something went wrong while saving your new password. Try again in a moment, "
                     "or check your internet connection first."));
  // At 160 px the text needs three lines or more, so it outgrows the icon and the height is a
  // whole number of 20 px lines, without the extra pixel.
  const int wrapped = error.heightForWidth(160);
  EXPECT_GE(wrapped, 60);
  EXPECT_EQ(wrapped % 20, 0);
  EXPECT_EQ(error.accessibleLabel(), error.message());
}

}  // namespace
}  // namespace talvio
