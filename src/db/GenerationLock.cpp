/*
 * Query telling whether another session of this database holds a granted advisory lock of class
 * :pClass with objsubid 2.
 */
#include "GenerationLock.h"

const QString GenerationLock::inFlightSql =
    QStringLiteral("select exists (select 1 from pg_locks where locktype = 'advisory' and classid = :pClass "
                   "and objsubid = 2 and granted and pid <> pg_backend_pid() "
                   "and database = (select oid from pg_database where datname = current_database())) as in_curs ;");
