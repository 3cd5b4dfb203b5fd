#pragma once

#include <QString>

// The advisory lock that a generation holds in the company's database from before its AWB exists until its row is
// committed or rolled back. Its own class, so that any session can see in pg_locks that a generation is in flight;
// the document's lock is (class, hash of its key).
namespace GenerationLock {

inline constexpr int kLockClass = 7301;

// Whether another session of this database holds a generation's lock; parameter :pClass.
extern const QString inFlightSql;

} // namespace GenerationLock
