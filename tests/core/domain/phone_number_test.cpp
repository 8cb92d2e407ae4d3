#include "core/domain/phone_field_input_formatter.h"
#include "core/domain/phone_number.h"
#include "core/domain/text_field_value_printing.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

TEST(NormalisePhone, AcceptsTheUsualWaysOfWritingOneNumber) {
  for (const char* text :
       {"012 345 678", "+855 12 345 678", "+855 012-345-678", "00855 12345678", "12345678", "(012) 345.678",
        "  012/345/678\t", "+85512345678", "855 12 345 678", "+855\u00A012\u00A0345\u00A0678"}) {
    EXPECT_EQ(normalisePhone(QString::fromUtf8(text)), QStringLiteral("+85512345678")) << text;
  }
  for (const char* text : {"855 123 456 789", "855123456789", "0123 456 789", "+855 0123456789", "123456789"}) {
    EXPECT_EQ(normalisePhone(QString::fromUtf8(text)), QStringLiteral("+855123456789")) << text;
  }
}

TEST(NormalisePhone, RefusesOtherCountriesAndWrongLengths) {
  for (const char* text :
       {"", "   ", "+", "00", "0", "1234", "+855", "+855 1234567", "+855 1234567890", "012 345 6789 0",
        "+1 202 555 0123", "+66 81 234 5678", "0066812345678", "0855 12 345 678", "012 345 67a", "phone",
        "+855 12 345 678 ext 9", "\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668"}) {
    EXPECT_EQ(normalisePhone(QString::fromUtf8(text)), std::nullopt) << text;
  }
}

TEST(PhoneForms, NationalDisplayAndFieldForms) {
  struct Case {
    const char* stored;
    const char* national;
    const char* field;
  };
  const Case cases[] = {
      {"+85512345678", "012 345 678", "12 345 678"},
      {"+855123456789", "012 345 6789", "12 345 6789"},
      {"+8551234567", "01234567", "1234567"},
      {"+8551234567890", "01234567890", "1234567890"},
      {"+855", "0", ""},
      {"012345678", "012345678", ""},
      {"+66812345678", "+66812345678", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatPhoneNational(QString::fromUtf8(c.stored)), QString::fromUtf8(c.national)) << c.stored;
    EXPECT_EQ(phoneFieldText(QString::fromUtf8(c.stored)), QString::fromUtf8(c.field)) << c.stored;
  }

  EXPECT_EQ(phoneFieldText("+855 12345678"), "");
  EXPECT_EQ(phoneFieldText("+855x2345678"), "");
  EXPECT_EQ(phoneFieldText("+85512 345678"), "");

  EXPECT_EQ(groupPhoneFieldDigits("12345678"), "12 345 678");
  EXPECT_EQ(groupPhoneFieldDigits("123456789"), "12 345 6789");
  EXPECT_EQ(groupPhoneFieldDigits("1234567"), "1234567");
  EXPECT_EQ(groupPhoneFieldDigits("1234567890"), "1234567890");

  EXPECT_EQ(phoneNationalDigits("+85512345678"), "012345678");
  EXPECT_EQ(phoneNationalDigits("(012) 345-678"), "012345678");
  EXPECT_EQ(phoneNationalDigits("abc"), "");
  // Only ASCII digits after the prefix swap.
  EXPECT_EQ(phoneNationalDigits("+855 12 345-678"), "012345678");
  EXPECT_EQ(phoneNationalDigits("+855\u17E112"), "012");
}

TEST(PhoneSearchDigits, TurnsWhatIsTypedIntoNationalDigits) {
  struct Case {
    const char* query;
    const char* digits;
  };
  const Case cases[] = {
      {"+8551", "01"},
      {"345", "345"},
      {" 012 345 678 ", "012345678"},
      {"+855 12 345 678", "012345678"},
      {"12345678", "012345678"},
      {"00855 1", "01"},
      {"+855 01", "01"},
      {"+855", "0"},
      {"+85", "85"},
      {"+1 202", "1202"},
      {"0085", "85"},
      {"12-34", "1234"},
      {"Sokha", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(phoneSearchDigits(QString::fromUtf8(c.query)), QString::fromUtf8(c.digits)) << c.query;
  }
}

TextFieldValue at(const QString& text, int cursor) { return TextFieldValue::withCursor(text, cursor); }

struct FieldCase {
  const char* name;
  TextFieldValue oldValue;
  TextFieldValue newValue;
  TextFieldValue expected;
};

TEST(PhoneFieldInputFormatter, KeepsTheNationalNumber) {
  const FieldCase cases[] = {
      {"a first 0 is dropped", at("", 0), at("0", 1), at("", 0)},
      {"zeros before the first digit are dropped", at("", 0), at("07", 2), at("7", 1)},
      {"a zero after a digit stays", at("1", 1), at("10", 2), at("10", 2)},
      {"letters change nothing", at("12 3", 4), at("12 3ab", 6), at("12 3", 4)},
      {"a letter in the middle keeps the cursor", at("12 345", 2), at("12x 345", 3), at("12 345", 2)},
      {"a digit typed in the middle", at("12 345", 2), at("129 345", 3), at("129 345", 3)},
      {"a leading space is dropped", at("", 0), at(" 1", 2), at("1", 1)},
      {"a tenth digit is refused", at("12 345 6789", 5), at("12 3455 6789", 6), at("12 345 6789", 5)},
      {"a pasted national number", at("", 0), at("012 345 678", 11), at("12 345 678", 10)},
      {"a pasted national number with separators", at("", 0), at("(012) 345-678", 13), at("12 345678", 9)},
      {"nine digits starting with 855 are national", at("85 512 345", 10), at("85 512 3456", 11),
       at("85 512 3456", 11)},
  };
  const PhoneFieldInputFormatter formatter;
  for (const FieldCase& c : cases) EXPECT_EQ(formatter.formatEditUpdate(c.oldValue, c.newValue), c.expected) << c.name;
}

TEST(PhoneFieldInputFormatter, TakesTheNationalPartOfAnInternationalNumber) {
  const FieldCase cases[] = {
      {"eight digits are grouped", at("", 0), at("+85512345678", 12), at("12 345 678", 10)},
      {"pasted spaces are kept", at("", 0), at("+855 1234 5678", 14), at("1234 5678", 9)},
      {"nine digits are grouped", at("", 0), at("00855123456789", 14), at("12 345 6789", 11)},
      {"the national 0 goes", at("", 0), at("+855 (0)12-345-678", 18), at("12 345 678", 10)},
      {"without a plus", at("", 0), at("85512345678", 11), at("12 345 678", 10)},
      {"typed over existing text", at("9", 1), at("+855123456789", 13), at("12 345 6789", 11)},
      {"a bare plus", at("", 0), at("+", 1), at("", 0)},
      {"another country is refused", at("12", 2), at("+1 202 555 0123", 15), at("12", 2)},
      {"too many digits are refused", at("", 0), at("+855 12 345 67890", 17), at("", 0)},
  };
  const PhoneFieldInputFormatter formatter;
  for (const FieldCase& c : cases) EXPECT_EQ(formatter.formatEditUpdate(c.oldValue, c.newValue), c.expected) << c.name;
}

}  // namespace
}  // namespace talvio
