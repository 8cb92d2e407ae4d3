// The support mail: details, the mailto link and the address check.

#include "core/utils/wait_for.h"
#include "features/support/data/url_support_mailer.h"
#include "features/support/domain/support_details.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

const AppLocalizations& texts() { return AppLocalizations::english(); }

TEST(SupportDetails, RowsJoinWhatIsKnownAndLinesSkipEmptyValues) {
  SupportDetails details;
  // A name of spaces counts as missing, so the device row shows the platform alone, without a
  // separator.
  details.deviceName = QStringLiteral("   ");
  details.platform = QStringLiteral("Debian 12");
  details.accountPhone = QStringLiteral("+85512345678");
  auto rows = supportDetailRows(details, texts(), true);
  // The version is not set, yet its row is there with an empty value; only supportDetailLines
  // leaves it out.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].value, QString());
  EXPECT_EQ(rows[1].value, QStringLiteral("Debian 12"));
  // The country code 855 gives way to a leading zero, and the digits are grouped in threes.
  EXPECT_EQ(rows[2].value, QStringLiteral("012 345 678"));
  EXPECT_EQ(supportDetailLines(rows), (QStringList{"Device: Debian 12", "Account: 012 345 678"}));

  details.appVersion = QStringLiteral("1.2.0");
  details.deviceName = QStringLiteral("desk");
  details.accountName = QStringLiteral("Dara");
  // The phone and name are still set, so the account row is missing only because the last argument
  // says signed out.
  rows = supportDetailRows(details, texts(), false);
  ASSERT_EQ(rows.size(), 2u) << "signed out: no account";
  EXPECT_EQ(supportDetailLines(rows), (QStringList{"App version: Talvio 1.2.0", "Device: desk · Debian 12"}));
}

TEST(SupportMailto, EncodesSubjectAndBodyWithCrLfBreaks) {
  const QString body = supportEmailBody({QStringLiteral("App version: Talvio 1.0"), QStringLiteral("a&b?c")});
  // The two empty lines leave room to write above the details. In the link each line feed becomes
  // %0D%0A.
  EXPECT_TRUE(body.startsWith(QStringLiteral("\n\n")));
  const auto uri = supportMailtoUri(body, QStringLiteral("help@example.com"), texts().supportSubject());
  ASSERT_TRUE(uri.has_value());
  EXPECT_EQ(
      QString::fromLatin1(uri->toEncoded()),
      QStringLiteral("mailto:help@example.com?subject=Talvio%20support&body=%0D%0A%0D%0AApp%20version%3A%20Talvio%"
                     "201.0%0D%0Aa%26b%3Fc"));
}

TEST(SupportMailto, RefusesAnAddressThatCarriesItsOwnHeaders) {
  // A question mark or ampersand would start a further mail field, and a line break a further
  // header.
  for (const char* address : {"help@example.com?bcc=x@evil.test", "a@b.c&body=x", "a@b.c\r\nBcc: x", ""}) {
    EXPECT_FALSE(isSafeSupportAddress(QString::fromLatin1(address))) << address;
    EXPECT_FALSE(supportMailtoUri(QStringLiteral("x"), QString::fromLatin1(address), QStringLiteral("s")));
  }
  int launched = 0;
  UrlSupportMailer mailer([&](const QUrl&) {
    ++launched;
    return true;
  });
  // The address is checked before the launcher is called, so the count stays at 0.
  EXPECT_FALSE(
      waitForTask(mailer.compose(QStringLiteral("s"), QStringLiteral("body"), QStringLiteral("x@y.z?cc=evil@x.y"))));
  EXPECT_EQ(launched, 0);
  EXPECT_TRUE(waitForTask(mailer.compose(QStringLiteral("s"), QStringLiteral("body"), QStringLiteral("x@y.z"))));
  EXPECT_EQ(launched, 1);
}

}  // namespace
}  // namespace talvio
