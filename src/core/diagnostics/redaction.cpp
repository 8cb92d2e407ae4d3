/*
 * Turns an exception into one short line with sensitive parts masked. redactedErrorText takes the
 * type name and the first line of the error's text, passes that line through redactLine and cuts
 * the result to maxLength. redactLine applies its expressions one after the other, each to the
 * output of the one before, so their order is part of the result. The expressions are compiled
 * once and shared by all calls.
 */
#include "core/diagnostics/redaction.h"

#include "core/diagnostics/developer_log.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <functional>
#include <typeinfo>
#include <variant>

namespace talvio {

namespace {

const QString ellipsis = QStringLiteral("\u2026");
// Counted in UTF-16 units, with the closing ellipsis included.
constexpr qsizetype maxLength = 200;

// White space as the masking rules mean it: the ECMAScript set, not only
// ASCII, so that a URL or query ends at a no-break space as well.
bool isWhiteSpace(char16_t c) {
  switch (c) {
    case u'\t':
    case u'\n':
    case 0x0B:
    case u'\f':
    case u'\r':
    case u' ':
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// The same set for use inside a character class.
const QString whiteSpaceClass = QStringLiteral(
    "\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}"
    "\\x{3000}\\x{FEFF}");

// `pattern` uses \s only inside character classes. Without Unicode properties
// \w, \d and \b stay ASCII, as the rules want.
QRegularExpression compile(QString pattern) {
  // A plain text replacement, which is why the set carries no brackets of its own: it lands inside
  // the brackets that already surround \s.
  pattern.replace(QStringLiteral("\\s"), whiteSpaceClass);
  QRegularExpression expression(pattern);
  // Run a changed pattern with assertions enabled: without them an invalid expression just matches
  // nothing, and its masking step has no effect.
  Q_ASSERT_X(expression.isValid(), "redaction", qPrintable(expression.errorString()));
  expression.optimize();
  return expression;
}

// The group numbers are a contract with redactLine and urlReplacement, which read them by index.
struct Patterns {
  // Group 1 is the scheme with the authority, group 2 the rest up to white space, a quote or an
  // angle bracket.
  QRegularExpression url = compile(QStringLiteral(R"(\b([a-zA-Z][a-zA-Z0-9+.-]*://[^\s/?#'"<>]+)([^\s'"<>]*))"));
  // Needs a slash before the ? or #, so it finds paths without a scheme: "/chats/7?token=a"
  // becomes "/chats/7?…".
  QRegularExpression pathWithQuery = compile(QStringLiteral(R"(([^\s'"<>?#]*/[^\s'"<>?#]*)([?#])[^\s'"<>]+)"));
  // Catches queries without such a path; the "?…" left by the step before has no name and equals
  // sign, so it does not match again.
  QRegularExpression bareQuery = compile(QStringLiteral(R"(\?[\w%.\-\[\]]+=[^\s'"<>]*)"));
  QRegularExpression email = compile(QStringLiteral(R"([\w.+-]+@[\w-]+(?:\.[\w-]+)+)"));
  QRegularExpression uuid =
      compile(QStringLiteral(R"([0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12})"));
  // The third part is optional, so a token cut off after its second part matches too.
  QRegularExpression jwt = compile(QStringLiteral(R"(eyJ[\w-]*\.[\w-]+(?:\.[\w-]*)?)"));
  // Finds candidates only; redactLine decides for each run whether it is masked.
  QRegularExpression tokenRun = compile(QStringLiteral(R"([A-Za-z0-9_\-+/=.]{20,})"));
  // The look-arounds refuse a match that starts or ends inside a longer dotted number.
  QRegularExpression dottedPhone =
      compile(QStringLiteral(R"((?<!\d|\d\.)(?:\+?855\d{0,2}|0\d{1,2})(?:\.\d{2,4}){2,4}(?!\d|\.\d))"));
  // The first alternative exists to be kept: in "0:00:02.900000" the fraction alone has six digits
  // and would otherwise be masked as a long number. The second takes six or more digits with at
  // most one space or hyphen between neighbours.
  QRegularExpression longNumber =
      compile(QStringLiteral(R"((?<!\d)(\d{1,4}:[0-5]\d:[0-5]\d\.\d{6})(?!\d)|\+?\d(?:[ \-]?\d){5,})"));
  QRegularExpression khmer = compile(QStringLiteral(R"([\x{1780}-\x{17FF}\x{19E0}-\x{19FF}]+)"));
  QRegularExpression identifier = compile(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_]*$)"));
  QRegularExpression digitRun = compile(QStringLiteral(R"(\d+)"));
};

// Compiled once, on first use.
const Patterns& patterns() {
  static const Patterns instance;
  return instance;
}

// Copies the text between matches and puts the replacement in place of each match. Matching runs
// on the original subject, so inserted text is not scanned again by the same expression.
QString replaceEach(const QString& subject, const QRegularExpression& expression,
                    const std::function<QString(const QRegularExpressionMatch&)>& replacement) {
  QString out;
  qsizetype copied = 0;
  auto matches = expression.globalMatch(subject);
  while (matches.hasNext()) {
    const auto match = matches.next();
    out += QStringView(subject).mid(copied, match.capturedStart() - copied);
    out += replacement(match);
    copied = match.capturedEnd();
  }
  // Still zero when nothing matched, because the expressions passed in here cannot match an empty
  // string.
  if (copied == 0) return subject;
  out += QStringView(subject).mid(copied);
  return out;
}

QString replaceEach(const QString& subject, const QRegularExpression& expression, const QString& text) {
  return replaceEach(subject, expression, [&text](const QRegularExpressionMatch&) { return text; });
}

// The expressions would not match at all in a text with an unpaired surrogate,
// which would let the whole line through unmasked.
QString withPairedSurrogates(const QString& line) {
  QString out = line;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const QChar c = out.at(i);
    if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate()) {
      // Steps over the low half, which would otherwise look unpaired on the next turn.
      ++i;
    } else if (c.isSurrogate()) {
      out[i] = QChar::ReplacementCharacter;
    }
  }
  return out;
}

// Scheme and host only: user names and passwords in front of the host go too.
QString urlReplacement(const QRegularExpressionMatch& match) {
  QString schemeAndHost = match.captured(1);
  const qsizetype authorityStart = schemeAndHost.indexOf(QStringLiteral("://")) + 3;
  // The last @ counts, so a password that itself contains one is removed whole: "user:p@ss@host"
  // leaves "host".
  const qsizetype at = schemeAndHost.lastIndexOf(QLatin1Char('@'));
  if (at >= authorityStart) schemeAndHost.remove(authorityStart, at + 1 - authorityStart);
  // The ellipsis shows that something followed the host without telling what it was.
  if (!match.captured(2).isEmpty()) schemeAndHost += QLatin1Char('/') + ellipsis;
  return schemeAndHost;
}

bool opensAfter(char16_t previous) {
  if (isWhiteSpace(previous)) return true;
  switch (previous) {
    case u'(':
    case u'[':
    case u'{':
    case u'<':
    case u':':
    case u'=':
    case u',':
      return true;
    default:
      return false;
  }
}

bool closesBefore(char16_t next) {
  if (isWhiteSpace(next)) return true;
  switch (next) {
    case u')':
    case u']':
    case u'}':
    case u'>':
    case u'.':
    case u',':
    case u':':
    case u';':
    case u'!':
    case u'?':
    case u'\'':
    case u'"':
      return true;
    default:
      return false;
  }
}

// Replaces the content of each quotation with an ellipsis and keeps the quote marks: "can't open
// 'a b' now" becomes "can't open '…' now". The apostrophe in "can't" follows a letter and so opens
// nothing, while a double quote opens anywhere.
QString withoutQuotedText(const QString& line) {
  QString out;
  out.reserve(line.size());
  const qsizetype n = line.size();
  qsizetype i = 0;
  while (i < n) {
    const char16_t c = line.at(i).unicode();
    const bool opens = c == u'"' || (c == u'\'' && (i == 0 || opensAfter(line.at(i - 1).unicode())));
    if (!opens) {
      out += QChar(c);
      ++i;
      continue;
    }
    qsizetype close = -1;
    for (qsizetype j = i + 1; j < n; ++j) {
      const char16_t d = line.at(j).unicode();
      // A backslash hides the next character, so an escaped quote does not end the quotation.
      if (d == u'\\') {
        ++j;
      } else if (d == c && (j + 1 == n || closesBefore(line.at(j + 1).unicode()))) {
        close = j;
        break;
      }
    }
    out += QChar(c);
    out += ellipsis;
    if (close < 0) return out;  // unclosed: the rest may be anything
    out += QChar(c);
    i = close + 1;
  }
  return out;
}

// Type, package and file names with small version numbers ("Widget2.v12").
bool isDottedCodeName(const QString& run) {
  // Accepts a run if it has a dot and each part is an identifier with at most two groups of
  // digits, none longer than three. "Widget2.v12" passes, "Widget2024.v12" fails on its four
  // digits, and an empty part, as in "a..b", fails too.
  if (!run.contains(QLatin1Char('.'))) return false;
  const auto& p = patterns();
  for (const QString& part : run.split(QLatin1Char('.'))) {
    if (!p.identifier.match(part).hasMatch()) return false;
    int digitRuns = 0;
    auto runs = p.digitRun.globalMatch(part);
    while (runs.hasNext()) {
      if (++digitRuns > 2 || runs.next().capturedLength() > 3) return false;
    }
  }
  return true;
}

bool hasLetterAndDigit(QStringView text) {
  bool letter = false;
  bool digit = false;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    letter = letter || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
    digit = digit || (u >= u'0' && u <= u'9');
  }
  return letter && digit;
}

int digitCount(QStringView text) {
  int count = 0;
  for (const QChar c : text) count += c.unicode() >= u'0' && c.unicode() <= u'9';
  return count;
}

// Strips the same set as isWhiteSpace, including U+FEFF, which QString::trimmed leaves in place.
QString trimmed(const QString& text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end && isWhiteSpace(text.at(start).unicode())) ++start;
  while (end > start && isWhiteSpace(text.at(end - 1).unicode())) --end;
  return text.mid(start, end - start);
}

QString limited(const QString& text) {
  if (text.size() <= maxLength) return text;
  // Normally 199 units stay and the ellipsis makes 200. If unit 198, counted from zero, is a high
  // surrogate, the cut moves one back so that the pair is not split.
  const qsizetype keep = text.at(maxLength - 2).isHighSurrogate() ? maxLength - 2 : maxLength - 1;
  return text.left(keep) + ellipsis;
}

// Errors whose quoted parts are code names: a value of the wrong type. (C++
// reports a call of a member that does not exist when compiling.)
bool quotesAreCodeNames(const std::exception_ptr& error) {
  // Rethrowing is how the type held by an exception_ptr is tested. The pointer must not be null;
  // the calling redactedErrorText checks that first.
  try {
    std::rethrow_exception(error);
  } catch (const std::bad_cast&) {
    return true;
  } catch (const std::bad_variant_access&) {
    return true;
  } catch (const nlohmann::json::type_error&) {
    return true;
  } catch (...) {
    return false;
  }
}

// The text form; empty when the error has none.
std::optional<QString> textOf(const std::exception_ptr& error) {
  // Thrown values that do not derive from std::exception, such as AppFailure, end in the last
  // branch and are described by their type name alone.
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    const char* what = e.what();
    if (!what) return std::nullopt;
    return QString::fromUtf8(what);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

QString redactLine(const QString& line, bool keepQuotes) {
  const auto& p = patterns();
  // Must come first, since the expressions below rely on well-formed UTF-16.
  QString text = withPairedSurrogates(line);
  text = replaceEach(text, p.url, urlReplacement);
  text = replaceEach(text, p.pathWithQuery, [](const QRegularExpressionMatch& match) {
    return match.captured(1) + match.captured(2) + ellipsis;
  });
  text = replaceEach(text, p.bareQuery, QStringLiteral("?") + ellipsis);
  text = replaceEach(text, p.email, QStringLiteral("<email>"));
  // Skipped for type errors, but the other steps still mask what stands inside the quotes.
  if (!keepQuotes) text = withoutQuotedText(text);
  // Runs before tokenRun, which also matches a 36-character id and could label it "<token>".
  text = replaceEach(text, p.uuid, QStringLiteral("<id>"));
  // Catches tokens that the next step would leave alone, such as those under 20 characters.
  text = replaceEach(text, p.jwt, QStringLiteral("<token>"));
  text = replaceEach(text, p.tokenRun, [](const QRegularExpressionMatch& match) {
    const QString run = match.captured(0);
    // A long path of letters stays, as does a dotted name like "talvio.widget2.Panel12"; other
    // runs that mix letters and digits are masked.
    return hasLetterAndDigit(run) && !isDottedCodeName(run) ? QStringLiteral("<token>") : run;
  });
  text = replaceEach(text, p.dottedPhone, [](const QRegularExpressionMatch& match) {
    const QString found = match.captured(0);
    // "012.345.678" has nine digits and is masked; "01.02.03" has six and stays.
    return digitCount(found) >= 8 ? QStringLiteral("<number>") : found;
  });
  text = replaceEach(text, p.longNumber, [](const QRegularExpressionMatch& match) {
    // Group 1 is the time form, which goes back unchanged.
    return match.hasCaptured(1) ? match.captured(1) : QStringLiteral("<number>");
  });
  text = replaceEach(text, p.khmer, ellipsis);
  return text;
}

QString redactedErrorText(const QString& typeName, const std::optional<QString>& text, bool keepQuotes) {
  if (!text) return limited(typeName);
  const qsizetype lineFeed = text->indexOf(QLatin1Char('\n'));
  // The text is cut at the first line feed before masking, so later lines never reach the result.
  // Trimming also drops the carriage return of a CRLF ending.
  const QString line = redactLine(trimmed(lineFeed < 0 ? *text : text->left(lineFeed)), keepQuotes);
  if (line.isEmpty()) return limited(typeName);
  // Avoids naming the type twice when the text already begins with it.
  if (line.startsWith(typeName)) return limited(line);
  return limited(typeName + QStringLiteral(": ") + line);
}

QString redactedErrorText(std::exception_ptr error) {
  // This check protects the helpers below, which rethrow the pointer.
  if (!error) return {};
  return redactedErrorText(errorTypeName(error), textOf(error), quotesAreCodeNames(error));
}

// text_ must stay declared before utf8_: members are initialised in declaration order, and utf8_
// reads text_ because the parameter has been moved from by then. what() points into utf8_.
RedactedError::RedactedError(QString text) : text_(std::move(text)), utf8_(text_.toUtf8()) {}

RedactedError RedactedError::of(std::exception_ptr error) { return RedactedError(redactedErrorText(error)); }

}  // namespace talvio
