#pragma once

#include "db/PgConnection.h"

// Rows made by the server itself, so the grid sees real result types: id int, nume text (NULL every fifth row),
// oras text with repeats, data date, moment timestamp, suma float.
inline PgResult gridSampleRows(PgConnection& connection, int rows)
{
    return connection.exec(
        QStringLiteral("select g as id, case when g % 5 = 0 then null else 'Nume ' || g end as nume, "
                       "(array['Iasi', 'Cluj', 'Arad', 'iasi'])[1 + g % 4] as oras, "
                       "date '2025-01-01' + g as data, "
                       "timestamp '2025-03-04 05:06:07' + g * interval '1 minute' as moment, "
                       "(g * 1.5)::float8 as suma "
                       "from generate_series(1, :rows) g order by g"),
        { { QStringLiteral("rows"), rows } });
}
