#pragma once

#include "db/PgResult.h"

#include <QStringList>
#include <optional>

// A row's values in its key fields, as the server wrote them; a NULL differs from "".
using RowKey = QList<std::optional<QString>>;

RowKey rowKey(const PgResult& result, int row, const QStringList& keyFields);
// The first row of `result` whose key fields hold `key`; -1 when none does (or a key field is missing).
int findRowByKey(const PgResult& result, const QStringList& keyFields, const RowKey& key);
