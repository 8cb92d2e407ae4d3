#include "core/domain/message_text.h"
#include "core/domain/text_length_limit_formatter.h"
#include "core/domain/text_field_value_printing.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

const QString kThumbsUp = QStringLiteral("\U0001F44D");
const QString kThumbsDown = QStringLiteral("\U0001F44E");
const QString kThumbsUpMedium = QStringLiteral("\U0001F44D\U0001F3FD");  // with a skin tone
const QString kFamily = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
const QString kFlagCambodia = QStringLiteral("\U0001F1F0\U0001F1ED");
const QString kFlagFrance = QStringLiteral("\U0001F1EB\U0001F1F7");
// "Khmer": kho, coeng, mo, vowel sign ae, ro. Standard clusters split it after
// the coeng; the first four code points are one visible character.
const QString kKhmer = QStringLiteral("\u1781\u17D2\u1798\u17C2\u179A");
// "woman": sa, coeng, ta, coeng, ro, vowel sign ii: a double stack.
const QString kKhmerStack = QStringLiteral("\u179F\u17D2\u178F\u17D2\u179A\u17B8");
const QString kCombined = QStringLiteral("e\u0301\u0302");

QString loneHigh() { return QString(QChar(0xD83D)); }
QString loneLow() { return QString(QChar(0xDC4D)); }

std::string show(const QString& text) {
  std::string out;
  for (QChar c : text) out += QStringLiteral("U+%1 ").arg(c.unicode(), 4, 16, QLatin1Char('0')).toStdString();
  return out;
}

TEST(MessageTextLength, CountsCodePoints) {
  struct Case {
    QString text;
    int length;
  };
  const Case cases[] = {
      {QString(), 0},
      {QStringLiteral("abc"), 3},
      {kThumbsUp, 1},
      {kThumbsUpMedium, 2},
      {kFamily, 7},
      {kFlagCambodia, 2},
      {kCombined, 3},
      {kKhmer, 5},
      {loneHigh(), 1},
      {loneLow() + QStringLiteral("a"), 2},
      {loneLow() + loneHigh(), 2},  // reversed: not a pair
      {QStringLiteral("a") + loneHigh() + kThumbsUp, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(messageTextLength(c.text), c.length) << show(c.text);
}

TEST(MessageTextLength, FourThousandNinetySixEmojiFitAndOneMoreIsCut) {
  const QString full = kThumbsUp.repeated(kMessageTextLimit);
  EXPECT_EQ(full.size(), 2 * kMessageTextLimit);
  EXPECT_EQ(messageTextLength(full), kMessageTextLimit);
  EXPECT_EQ(truncateToTextLength(full, kMessageTextLimit), full);
  EXPECT_EQ(truncateToTextLength(full + kThumbsUp, kMessageTextLimit), full);
  EXPECT_EQ(truncateToTextLength(full + QStringLiteral("x"), kMessageTextLimit), full);
}

TEST(VisibleCharacters, KeepsClustersAndKhmerStacksWhole) {
  struct Case {
    QString text;
    QStringList characters;
  };
  const Case cases[] = {
      {QString(), {}},
      {kFamily + QStringLiteral("x"), {kFamily, QStringLiteral("x")}},
      {kFlagCambodia + kFlagFrance + QStringLiteral("\U0001F1E9"),
       {kFlagCambodia, kFlagFrance, QStringLiteral("\U0001F1E9")}},
      {kThumbsUpMedium + kThumbsUp, {kThumbsUpMedium, kThumbsUp}},
      {kCombined + QStringLiteral("b"), {kCombined, QStringLiteral("b")}},
      {QStringLiteral("a\r\nb"), {QStringLiteral("a"), QStringLiteral("\r\n"), QStringLiteral("b")}},
      {kKhmer, {kKhmer.first(4), kKhmer.sliced(4)}},
      {kKhmerStack + QStringLiteral("x"), {kKhmerStack, QStringLiteral("x")}},
      // A coeng joins whatever follows, even a space.
      {QStringLiteral("\u1781\u17D2 x"), {QStringLiteral("\u1781\u17D2 "), QStringLiteral("x")}},
      // A trailing coeng stays with its base.
      {QStringLiteral("a\u1781\u17D2"), {QStringLiteral("a"), QStringLiteral("\u1781\u17D2")}},
      // Emoji after Khmer letters stay whole (no lone surrogates).
      {QStringLiteral("\u1781") + kThumbsUpMedium + kFamily, {QStringLiteral("\u1781"), kThumbsUpMedium, kFamily}},
      {loneHigh() + QStringLiteral("a"), {loneHigh(), QStringLiteral("a")}},
  };
  for (const Case& c : cases) EXPECT_EQ(visibleCharacters(c.text), c.characters) << show(c.text);
}

TEST(TruncateToTextLength, CutsOnlyBetweenVisibleCharacters) {
  struct Case {
    QString text;
    int maximum;
    QString expected;
  };
  const Case cases[] = {
      {QStringLiteral("abc"), 3, QStringLiteral("abc")},
      {QStringLiteral("abc"), 2, QStringLiteral("ab")},
      {QStringLiteral("abc"), 0, QString()},
      {QStringLiteral("abc"), -1, QString()},
      {QStringLiteral("ab") + kFamily, 9, QStringLiteral("ab") + kFamily},
      {QStringLiteral("ab") + kFamily, 8, QStringLiteral("ab")},
      {QStringLiteral("ab") + kFamily + QStringLiteral("c"), 9, QStringLiteral("ab") + kFamily},
      {kFlagCambodia + kFlagFrance, 3, kFlagCambodia},
      {kFlagCambodia + kFlagFrance, 1, QString()},
      {kThumbsUpMedium + kThumbsUp, 2, kThumbsUpMedium},
      {kThumbsUpMedium + kThumbsUp, 1, QString()},
      {kCombined + QStringLiteral("x"), 3, kCombined},
      {kCombined + QStringLiteral("x"), 2, QString()},
      {kKhmer, 4, kKhmer.first(4)},
      // Grapheme clusters alone would allow kho + coeng here.
      {kKhmer, 3, QString()},
      {QStringLiteral("ab\u1781\u17D2"), 3, QStringLiteral("ab")},
      {QStringLiteral("\u1781") + kThumbsUpMedium + kFamily, 3, QStringLiteral("\u1781") + kThumbsUpMedium},
      {QStringLiteral("\u1781") + kThumbsUpMedium, 2, QStringLiteral("\u1781")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(truncateToTextLength(c.text, c.maximum), c.expected) << show(c.text) << "max " << c.maximum;
  }
}

TextFieldValue at(const QString& text, int cursor) { return TextFieldValue::withCursor(text, cursor); }

struct LimitCase {
  const char* name;
  int maximum;
  TextFieldValue oldValue;
  TextFieldValue newValue;
  QString text;
  int cursor;
};

TEST(TextLengthLimitFormatter, CutsOnlyTheInsertedText) {
  const LimitCase cases[] = {
      {"paste of ten with room for three", 14, at("hello world", 5), at("hello0123456789 world", 15), "hello012 world",
       8},
      {"typing into a full field", 5, at("abcde", 2), at("abXcde", 3), "abcde", 2},
      {"replacing a selection", 5, at("abcde", 4), at("aXYZWe", 5), "aXYZe", 4},
      {"family emoji does not fit", 5, at("abc", 3), at("abc" + kFamily, 3 + kFamily.size()), "abc", 3},
      {"family emoji fits", 10, at("abc", 3), at("abc" + kFamily + "x", 4 + kFamily.size()), "abc" + kFamily,
       3 + static_cast<int>(kFamily.size())},
      {"skin tone is not split", 5, at("abc", 3), at("abcx" + kThumbsUpMedium, 4 + kThumbsUpMedium.size()), "abcx", 4},
      {"flag is not split", 4, at("ab", 2), at("ab" + kFlagCambodia + kFlagFrance, 10), "ab" + kFlagCambodia, 6},
      {"khmer stack is not split", 5, at("abc", 3), at("abc" + kKhmer, 3 + kKhmer.size()), "abc", 3},
      {"combining marks stay with their base", 4, at("ab", 2), at("ab" + kCombined, 2 + kCombined.size()), "ab", 2},
      {"common prefix ends inside a pair", 2, at("a" + kThumbsUp, 3), at("a" + kThumbsDown + kThumbsDown, 5),
       "a" + kThumbsDown, 3},
      {"common suffix starts inside a pair", 2, at(kThumbsUp + "b", 0), at(kThumbsDown + kThumbsUp + "b", 2),
       kThumbsUp + "b", 0},
      {"already over the limit", 4, at("abcdef", 6), at("abcdefx", 7), "abcd", 4},
  };
  for (const LimitCase& c : cases) {
    const TextFieldValue result = TextLengthLimitFormatter(c.maximum).formatEditUpdate(c.oldValue, c.newValue);
    EXPECT_EQ(result.text, c.text) << c.name;
    EXPECT_EQ(result.selection, TextSelection::collapsed(c.cursor)) << c.name;
    EXPECT_FALSE(result.composing.isValid()) << c.name;
  }
}

TEST(TextLengthLimitFormatter, PassesEditsWithinTheLimitAndWhileComposing) {
  const TextLengthLimitFormatter limit(4);
  const TextFieldValue within{QStringLiteral("abcd"), {1, 3}, {0, 2}};
  EXPECT_EQ(limit.formatEditUpdate(at("abc", 3), within), within);
  const TextFieldValue emoji = at(kThumbsUp.repeated(4), 8);
  EXPECT_EQ(limit.formatEditUpdate(at(kThumbsUp.repeated(3), 6), emoji), emoji);

  // An input method may run over the limit while it composes; the commit is cut.
  const TextFieldValue composing{QStringLiteral("abcxyz"), TextSelection::collapsed(6), {3, 6}};
  EXPECT_EQ(limit.formatEditUpdate(at("abc", 3), composing), composing);
  const TextFieldValue committed = at("abcxyz", 6);
  EXPECT_EQ(limit.formatEditUpdate(composing, committed), at("abcx", 4));
  // A collapsed composing range is no composition.
  const TextFieldValue collapsed{QStringLiteral("abcxyz"), TextSelection::collapsed(6), {6, 6}};
  EXPECT_EQ(limit.formatEditUpdate(at("abc", 3), collapsed), at("abcx", 4));
}

}  // namespace
}  // namespace talvio
