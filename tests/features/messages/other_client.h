/*
 * Gives tests a second user whose requests bypass the app under test. The constructor opens a
 * session on the dev server, and each call then uses that token. Calls block by running the event
 * loop, so the app's own events may be handled meanwhile.
 */
#pragma once

// Another signed-in person talking to the dev backend over plain REST: what a
// second device does to the chats the test's client shows.

#include "support/dev_server.h"
#include "support/event_loop.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <memory>

namespace talvio::messagestest {

class OtherClient {
 public:
  OtherClient(DevServer& server, const QString& userId) : server_(server), token_(server.createSession(userId)) {}

  struct Answer {
    int status = 0;
    nlohmann::json body;
  };

  // Status stays 0 when no HTTP answer came.
  Answer call(const QByteArray& verb, const QString& path, const nlohmann::json& body = nullptr) {
    QNetworkRequest request(QUrl(server_.baseUrl() + path));
    request.setSslConfiguration(server_.sslConfiguration());
    request.setRawHeader("Authorization", "Bearer " + token_.toUtf8());
    request.setRawHeader("X-Device-Id", "other-device");
    request.setRawHeader("X-Platform", "linux");
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // A null body sends an empty payload, not the text "null".
    const QByteArray payload = body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump());
    QNetworkReply* reply = network_.sendCustomRequest(request, verb, payload);
    // Gives up waiting after ten seconds; the code below then reads whatever the reply holds.
    processEventsUntil([reply] { return reply->isFinished(); }, std::chrono::seconds(10));
    Answer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray raw = reply->readAll();
    // Parsing without exceptions turns malformed text into a discarded value; an empty answer
    // leaves the body null.
    if (!raw.isEmpty()) answer.body = nlohmann::json::parse(raw.toStdString(), nullptr, false);
    reply->deleteLater();
    return answer;
  }

  // Sends a text; answers the new message's server id.
  QString send(const QString& chatId, const QString& text) {
    const Answer answer = call("POST", QStringLiteral("/api/v1/mobile/chats/") + chatId + QStringLiteral("/messages"),
                               {{"type", "TEXT"},
                                {"text", text.toStdString()},
                                {"clientMessageId", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()}});
    // An object without "id" gives an empty string; value() throws if the body is not an object.
    return QString::fromStdString(answer.body.value("id", std::string()));
  }

  QString messagePath(const QString& chatId, const QString& messageId) const {
    return QStringLiteral("/api/v1/mobile/chats/") + chatId + QStringLiteral("/messages/") + messageId;
  }

 private:
  // Held by reference, so the server must outlive this client.
  DevServer& server_;
  QString token_;
  QNetworkAccessManager network_;
};

}  // namespace talvio::messagestest
