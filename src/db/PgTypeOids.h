#pragma once

#include <libpq-fe.h>

// Built-in type OIDs (pg_type.h); stable across server versions. For the statements' parameters and the results'
// columns alike.
namespace PgTypeOids {

constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700,
              kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184, kText = 25, kVarchar = 1043, kBpchar = 1042,
              kName = 19;

} // namespace PgTypeOids
