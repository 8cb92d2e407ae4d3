#pragma once

#include "core/db/sql_connection.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace talvio {

// Bound values of a set of ids.
SqlArgs idArgs(const QSet<QString>& ids);
SqlArgs idArgs(const QStringList& ids);

// DELETE FROM `table` WHERE `column` IN (the ids); the caller skips empty sets.
int deleteWhereIn(SqlConnection& db, const QString& table, const QString& column, const QSet<QString>& ids);

// Runs `read` once per slice of at most `slice` ids.
void forEachSlice(const QStringList& ids, qsizetype slice, const std::function<void(const QStringList&)>& read);

}  // namespace talvio
