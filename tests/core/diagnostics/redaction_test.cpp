#include "core/diagnostics/redaction.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <typeinfo>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

struct LineCase {
  const char* what;
  QString line;
  QString expected;
};

class RedactLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(RedactLine, MasksTheUsersData) {
  EXPECT_EQ(redactLine(GetParam().line, false), GetParam().expected) << GetParam().what;
}

QString u(const char16_t* text) { return QString::fromUtf16(text); }

INSTANTIATE_TEST_SUITE_P(
    Cases, RedactLine,
    ::testing::Values(
        LineCase{"url with a path and query", u(u"GET https://api.example.com/v1/chats/42?cursor=abc failed"),
                 u(u"GET https://api.example.com/… failed")},
        LineCase{"url without a path", u(u"connect to wss://rt.example.com:8443 refused"),
                 u(u"connect to wss://rt.example.com:8443 refused")},
        LineCase{"credentials in a url", u(u"fetch https://ann:s3cret@localhost/a.jpg"),
                 u(u"fetch https://localhost/…")},
        LineCase{"url ends at a no-break space", u(u"at https://example.com/p\u00A0then"),
                 u(u"at https://example.com/…\u00A0then")},
        LineCase{"path with a query", u(u"open /v1/users?phone=012345678 failed"), u(u"open /v1/users?… failed")},
        LineCase{"path with a fragment", u(u"see docs/page#section-2 now"), u(u"see docs/page#… now")},
        LineCase{"bare query", u(u"bad request ?q=hello world"), u(u"bad request ?… world")},
        LineCase{"e-mail address", u(u"no account for ann.lee+work@mail.example.org"), u(u"no account for <email>")},
        LineCase{"double-quoted phrase", u(u"Invalid name \"Ann Lee\" given"), u(u"Invalid name \"…\" given")},
        LineCase{"unclosed quote drops the rest", u(u"Unexpected character \"abc def"), u(u"Unexpected character \"…")},
        LineCase{"contraction", u(u"can't open the file"), u(u"can't open the file")},
        LineCase{"single-quoted after a colon", u(u"value:'Ann Lee' bad"), u(u"value:'…' bad")},
        LineCase{"escaped quote inside", u(u"text \"a \\\" b\" end"), u(u"text \"…\" end")},
        LineCase{"quote inside a word does not close", u(u"say \"it\"s fine\" ok"), u(u"say \"…\" ok")},
        LineCase{"uuid", u(u"chat 3f2b8c1e-9a4d-4e1b-8c2f-1a2b3c4d5e6f not found"), u(u"chat <id> not found")},
        LineCase{"json web token", u(u"token eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.abc-DEF_123 expired"),
                 u(u"token <token> expired")},
        LineCase{"25 letters and digits", u(u"key abcdefghij0123456789ABCDE rejected"), u(u"key <token> rejected")},
        LineCase{"long run without digits", u(u"word abcdefghijklmnopqrstuvwxy stays"),
                 u(u"word abcdefghijklmnopqrstuvwxy stays")},
        LineCase{"dotted code name of 25", u(u"in package.module2.ClassName"), u(u"in package.module2.ClassName")},
        LineCase{"dotted run with a long digit run", u(u"in lib.v1234.Name.abcdefghijk"), u(u"in <token>")},
        LineCase{"dotted phone of nine digits", u(u"call 012.345.678 now"), u(u"call <number> now")},
        LineCase{"dotted digits of seven", u(u"version 012.34.56 here"), u(u"version 012.34.56 here")},
        LineCase{"dotted phone with country code", u(u"to +855.12.345.678"), u(u"to <number>")},
        LineCase{"seven digits and a duration", u(u"order 1234567 took 0:00:01.234567"),
                 u(u"order <number> took 0:00:01.234567")},
        LineCase{"spaced phone number", u(u"sms to +855 12 345 678 failed"), u(u"sms to <number> failed")},
        LineCase{"hyphenated number", u(u"ref 12-34-56-78"), u(u"ref <number>")},
        LineCase{"five digits stay", u(u"code 12345"), u(u"code 12345")},
        LineCase{"khmer removed", u(u"name ឈ្មោះ ខ្ញុំ invalid"), u(u"name … … invalid")},
        LineCase{"e-mail inside a url path goes with the path", u(u"https://example.com/u/ann@mail.com"),
                 u(u"https://example.com/…")},
        LineCase{"unpaired surrogate does not stop the masking",
                 QStringLiteral("bad ") + QChar(0xD800) + QStringLiteral(" ann@example.com"),
                 QStringLiteral("bad ") + QChar(QChar::ReplacementCharacter) + QStringLiteral(" <email>")}));

TEST(RedactLine, KeepsQuotesWhenAsked) {
  EXPECT_EQ(redactLine(QStringLiteral("type 'String' is not a subtype of type 'int'"), true),
            QStringLiteral("type 'String' is not a subtype of type 'int'"));
}

struct TextCase {
  const char* what;
  QString typeName;
  std::optional<QString> text;
  QString expected;
};

class RedactedErrorTextOf : public ::testing::TestWithParam<TextCase> {};

TEST_P(RedactedErrorTextOf, NamesTheTypeAndKeepsOneLine) {
  const auto& c = GetParam();
  EXPECT_EQ(redactedErrorText(c.typeName, c.text, false), c.expected) << c.what;
}

const QString longLine = QString(197, QLatin1Char('a'));

INSTANTIATE_TEST_SUITE_P(
    Cases, RedactedErrorTextOf,
    ::testing::Values(TextCase{"first line only, trimmed", QStringLiteral("FormatException"),
                               QStringLiteral("  Bad value \"x\"  \nsecond line ann@example.com"),
                               QStringLiteral("FormatException: Bad value \"…\"")},
                      TextCase{"line that already names the type", QStringLiteral("StateError"),
                               QStringLiteral("StateError: closed"), QStringLiteral("StateError: closed")},
                      TextCase{"empty line", QStringLiteral("E"), QStringLiteral("   \n details"), QStringLiteral("E")},
                      TextCase{"no text form", QStringLiteral("E"), std::nullopt, QStringLiteral("E")},
                      TextCase{"200 units stay", QStringLiteral("E"), longLine, QStringLiteral("E: ") + longLine},
                      TextCase{"201 units are cut to 199 and an ellipsis", QStringLiteral("E"),
                               longLine + QLatin1Char('a'), QStringLiteral("E: ") + longLine.left(196) + u(u"…")},
                      TextCase{"never ends inside a surrogate pair", QStringLiteral("E"),
                               QString(195, QLatin1Char('a')) + u(u"😀") + QString(103, QLatin1Char('b')),
                               QStringLiteral("E: ") + QString(195, QLatin1Char('a')) + u(u"…")}));

struct WrongType : std::bad_cast {
  const char* what() const noexcept override { return "expected 'String' but got 'int'"; }
};
struct Opaque {};

TEST(RedactedErrorText, TakesTypeAndTextFromTheError) {
  const auto wrongType = redactedErrorText(std::make_exception_ptr(WrongType()));
  EXPECT_TRUE(wrongType.endsWith(QStringLiteral("WrongType: expected 'String' but got 'int'")))
      << wrongType.toStdString();

  EXPECT_EQ(redactedErrorText(std::make_exception_ptr(std::runtime_error("expected 'String' but got 'int'"))),
            QStringLiteral("std::runtime_error: expected '…' but got '…'"));
  // Its namespace is the file's own, which a unity batch names differently.
  const QString opaque = redactedErrorText(std::make_exception_ptr(Opaque()));
  EXPECT_TRUE(opaque.startsWith(QStringLiteral("talvio::")) && opaque.endsWith(QStringLiteral("::Opaque")))
      << opaque.toStdString();

  const auto redacted = RedactedError::of(std::make_exception_ptr(std::runtime_error("user ann@example.com")));
  EXPECT_EQ(redacted.toString(), QStringLiteral("std::runtime_error: user <email>"));
  EXPECT_STREQ(redacted.what(), "std::runtime_error: user <email>");
}

}  // namespace
}  // namespace talvio
