#pragma once

// A generated message store that looks like a real one: a Zipf-distributed
// vocabulary of tens of thousands of words in a few scripts (Latin with and
// without diacritics, Cyrillic, Khmer) plus emoji, messages of realistic
// length, chats that keep mostly to one language, and sent times spread over
// months with bursts, repeated milliseconds and a few rows without a seq.
// Shared by the store tests and bench/local_store_bench.cpp.

#include "features/messages/domain/message.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace talvio::corpus {

struct CorpusOptions {
  int vocabulary = 40'000;
  // Sent times are spread over this many seconds, ending at `endMs`.
  std::int64_t spanSeconds = 400LL * 24 * 3600;
  std::int64_t endMs = 1'760'000'000'000LL;
  std::uint32_t seed = 11;
};

class MessageCorpus {
 public:
  explicit MessageCorpus(CorpusOptions options = {}) : options_(options), random_(options.seed) {
    // Consonant-vowel syllables of each script: enough of them that words
    // share their letter triples about as often as words of a real language.
    const auto syllablesOf = [](const QString& consonants, const QString& vowels, const QString& codas) {
      QStringList result;
      const auto letter = [](uint code) { return QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1); };
      for (uint c : consonants.toUcs4()) {
        for (uint v : vowels.toUcs4()) {
          const QString open = letter(c) + letter(v);
          result.append(open);
          for (uint k : codas.toUcs4()) result.append(open + letter(k));
        }
      }
      return result;
    };
    const std::vector<QStringList> syllables{
        syllablesOf(QStringLiteral("bcdfghjklmnprstvwz"), QStringLiteral("aeiouy"), QStringLiteral("nrst")),
        syllablesOf(QStringLiteral("hjklmnprstv"), QStringLiteral("aeiouyäö"), QStringLiteral("nlst")),
        syllablesOf(QStringLiteral("бвгджзклмнпрстфхцчш"), QStringLiteral("аеиоуыэюя"), QStringLiteral("йнт")),
        syllablesOf(QStringLiteral("កខគឃងចឆជឈញដឋឌឍណតថទធនបផពភមយរលវសហឡអ"),
                    QStringLiteral("\u17B6\u17B7\u17B8\u17B9\u17BA\u17BB\u17BC\u17BD\u17BE\u17BF\u17C0\u17C1\u17C2\u17C3\u17C4\u17C5"),
                    QStringLiteral("ងនម")),
    };
    const QStringList emoji{QStringLiteral("😀"), QStringLiteral("👍"), QStringLiteral("🎉"), QStringLiteral("❤️"),
                            QStringLiteral("🙏"), QStringLiteral("😂"), QStringLiteral("🔥"), QStringLiteral("👨‍👩‍👧")};
    for (int rank = 0; rank < options_.vocabulary; ++rank) {
      if (rank % 97 == 5) {
        words_.append(emoji[rank % emoji.size()]);
        languages_.push_back(-1);
        continue;
      }
      const int language = rank % 7 < 4 ? 0 : rank % 7 - 3;  // most words Latin, the rest spread
      const QStringList& parts = syllables[static_cast<std::size_t>(language)];
      QString word;
      int n = 1 + rank % 4 + (rank > 2000 ? 1 : 0);
      for (int i = 0; i < n; ++i) {
        std::uint32_t code = static_cast<std::uint32_t>(rank) * 2654435761u ^ static_cast<std::uint32_t>(i) * 0x9E3779B9u;
        code ^= code >> 15;
        code *= 0x85EBCA6Bu;
        code ^= code >> 13;
        word += parts[static_cast<qsizetype>(code % static_cast<std::uint32_t>(parts.size()))];
      }
      if (rank % 13 == 0 && language < 2) word[0] = word[0].toUpper();
      words_.append(word);
      languages_.push_back(language);
    }
    double sum = 0;
    for (int rank = 1; rank <= options_.vocabulary; ++rank) {
      sum += 1.0 / std::pow(rank, 1.07);
      cumulative_.push_back(sum);
    }
  }

  const QStringList& words() const { return words_; }
  // A word by popularity rank (0 is the most common).
  const QString& word(int rank) const { return words_[rank]; }

  // The text of one message: 1 to ~40 words, most 3 to 12, Zipf-chosen, with
  // a chat's language preferred.
  QString text(int language) {
    std::lognormal_distribution<double> length(1.9, 0.7);
    const int count = std::clamp(static_cast<int>(length(random_)), 1, 40);
    QStringList parts;
    for (int i = 0; i < count; ++i) {
      int rank = zipfRank();
      for (int retry = 0; retry < 3 && languages_[static_cast<std::size_t>(rank)] >= 0 &&
                          languages_[static_cast<std::size_t>(rank)] != language;
           ++retry) {
        rank = zipfRank();
      }
      parts.append(words_[rank]);
    }
    QString result = parts.join(QLatin1Char(' '));
    if (random_() % 5 == 0) result += random_() % 2 ? QStringLiteral("?") : QStringLiteral("!");
    return result;
  }

  // `perChat` messages of chat `chat`, oldest first, as the server sends them.
  QList<Message> chatMessages(int chat, int perChat) {
    const int language = chat % 5 == 4 ? 3 : chat % 5 == 3 ? 2 : chat % 5 == 2 ? 1 : 0;
    // A chat lives in part of the span; its messages come in bursts.
    const std::int64_t spanMs = options_.spanSeconds * 1000;
    const std::int64_t chatStart = options_.endMs - spanMs + static_cast<std::int64_t>(random_() % (spanMs / 2));
    const std::int64_t chatLength = options_.endMs - chatStart;
    std::vector<std::int64_t> times;
    times.reserve(static_cast<std::size_t>(perChat));
    for (int i = 0; i < perChat; ++i) {
      times.push_back(chatStart + static_cast<std::int64_t>(random_() % static_cast<std::uint64_t>(chatLength)));
    }
    std::sort(times.begin(), times.end());
    QList<Message> messages;
    for (int i = 0; i < perChat; ++i) {
      Message m;
      m.clientId = QStringLiteral("srv-%1-%2").arg(chat).arg(i);
      m.id = QStringLiteral("m-%1-%2").arg(chat).arg(i);
      m.chatId = QStringLiteral("chat-%1").arg(chat);
      m.senderId = QStringLiteral("user-%1").arg((chat + static_cast<int>(random_() % 6)) % 500);
      // Some messages share their millisecond with the one before.
      std::int64_t ms = times[static_cast<std::size_t>(i)];
      if (i > 0 && random_() % 25 == 0) ms = toMsOf(messages.last());
      m.sentAt = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
      m.status = MessageStatus::sent;
      m.seq = i + 1;
      m.content = TextContent{text(language)};
      messages.append(m);
    }
    return messages;
  }

  // Queries of the given popularity band: whole words and parts of words
  // (three or more code points), and phrases of two neighbouring words.
  QStringList queries(int firstRank, int lastRank, int count) {
    QStringList result;
    while (result.size() < count) {
      const int rank = firstRank + static_cast<int>(random_() % static_cast<std::uint32_t>(lastRank - firstRank));
      QString query = words_[rank];
      if (query.toUcs4().size() < 3) query += QLatin1Char(' ') + words_[(rank + 1) % words_.size()];
      if (result.size() % 3 == 1 && query.size() > 4) query = query.mid(1);
      if (result.size() % 5 == 2) query += QLatin1Char(' ') + words_[(rank * 7 + 3) % 200];
      result.append(query);
    }
    return result;
  }

 private:
  static std::int64_t toMsOf(const Message& m) { return m.sentAt.toMSecsSinceEpoch(); }

  int zipfRank() {
    std::uniform_real_distribution<double> uniform(0, cumulative_.back());
    const double value = uniform(random_);
    return static_cast<int>(std::lower_bound(cumulative_.begin(), cumulative_.end(), value) - cumulative_.begin());
  }

  CorpusOptions options_;
  std::mt19937 random_;
  QStringList words_;
  std::vector<int> languages_;
  std::vector<double> cumulative_;
};

}  // namespace talvio::corpus
