/*
 * Gives people tests a signed-in dev backend, an encrypted store in a temporary folder and a cache
 * on top of it. SetUp builds these in that order, and people() then wires a repository to them and
 * to the fixture's clock.
 */
#pragma once

#include "shared/store/database_opener.h"
#include "core/db/sql_connection.h"
#include "shared/store/talvio_database.h"
#include "shared/local_cache/local_cache.h"
#include "core/sync/shared_result.h"
#include "features/account_backend.h"
#include "features/people/data/api/api_people_repository.h"
#include "features/people/data/presence/presence_hub.h"
#include "support/event_loop.h"
#include "support/task_result.h"

#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace talvio::peopletest {

// The dev backend with the demo user signed in, and a real encrypted store
// behind a local cache.
class PeopleBackendTest : public accounttest::AccountBackendTest {
 protected:
  void SetUp() override {
    AccountBackendTest::SetUp();
    signIn();
    db = resultOf(openTalvioDatabase(dir.path(), secure));
    // Waits for one query to finish, so the database has answered before the cache is built on it.
    resultOf(db->executor().run([](SqlConnection& c) { return c.userVersion(); }));
    auto database = SharedResult<std::shared_ptr<TalvioDatabase>>::ready(db);
    cache = std::make_shared<LocalCache>(
        database, []() -> QCoro::Task<std::optional<PersonRef>> { co_return std::nullopt; }, clock);
  }

  void TearDown() override {
    // Closed before the base class tears down; db is still null if setup stopped before opening
    // it.
    if (db) resultOf(db->close());
    AccountBackendTest::TearDown();
  }

  // Each call builds a fresh repository, so nothing one has learned carries over to the next.
  std::shared_ptr<ApiPeopleRepository> people() {
    ApiPeopleRepository::Inputs inputs;
    inputs.api = api;
    inputs.monitor = monitor;
    inputs.live = foreground;
    inputs.myId = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("user-demo"); };
    inputs.known = KnownPeople([cache = cache] { return cache; });
    // This callback and the clock pointer refer to the fixture itself, so a repository must not be
    // used after the test ends.
    inputs.noteBlockedByMe = [this](const QString& userId, bool blocked) { notes.append({userId, blocked}); };
    inputs.tokens = sessions;
    inputs.clock = &clock;
    return std::make_shared<ApiPeopleRepository>(std::move(inputs));
  }

  // Adds people to the backend: {"id", "firstName", ...} each.
  void addPeople(const nlohmann::json& users) { server().control("POST", "/control/people", {{"users", users}}); }

  // Counts GET requests since the record was last cleared.
  int requestsTo(const QString& path) { return int(server().requests(QStringLiteral("GET"), path).size()); }

  // Declared before db so that the folder is destroyed after it.
  QTemporaryDir dir;
  std::shared_ptr<TalvioDatabase> db;
  std::shared_ptr<LocalCache> cache;
  QList<std::pair<QString, bool>> notes;
};

}  // namespace talvio::peopletest
