/*
 * Binds sets and lists of ids into SQL statements and cuts long lists into bounded slices.
 */
#include "shared/store/daos/dao_support.h"

#include "core/db/table_info.h"

namespace talvio {

SqlArgs idArgs(const QSet<QString>& ids) {
  SqlArgs args;
  args.reserve(ids.size());
  for (const QString& id : ids) args.append(id);
  return args;
}

SqlArgs idArgs(const QStringList& ids) {
  SqlArgs args;
  args.reserve(ids.size());
  for (const QString& id : ids) args.append(id);
  return args;
}

int deleteWhereIn(SqlConnection& db, const QString& table, const QString& column, const QSet<QString>& ids) {
  return db.execute(QStringLiteral("DELETE FROM %1 WHERE %2 IN (%3)").arg(table, column, placeholders(ids.size())),
                    idArgs(ids));
}

void forEachSlice(const QStringList& ids, qsizetype slice, const std::function<void(const QStringList&)>& read) {
  // 1200 ids in slices of 500 give calls of 500, 500 and 200; no ids give no call, and `slice`
  // must be positive or the loop never ends.
  for (qsizetype start = 0; start < ids.size(); start += slice) read(ids.mid(start, slice));
}

}  // namespace talvio
