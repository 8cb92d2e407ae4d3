/*
 * Writes name and value pairs in list order, as in Name(a: 1, b: 2); an empty list gives Name().
 */
#include "core/db/companion_value.h"

#include <QStringList>

namespace talvio {

QString classText(const QString& className, const QList<std::pair<QString, QString>>& fields) {
  QStringList parts;
  for (const auto& [name, value] : fields) parts.append(name + QStringLiteral(": ") + value);
  return className + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

}  // namespace talvio
