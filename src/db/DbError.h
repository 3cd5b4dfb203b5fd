#pragma once

#include "core/AppError.h"

// A failure reported by the PostgreSQL client library: its own message, and the SQLSTATE when the server sent one.
class DbError : public AppError
{
public:
    DbError(QString message, QString sqlState = {})
        : AppError(std::move(message))
        , m_sqlState(std::move(sqlState))
    { }

    const QString& sqlState() const noexcept { return m_sqlState; }

private:
    QString m_sqlState;
};

// A COMMIT that went out but whose answer was lost with the session: the server may have committed, or not.
class CommitUnconfirmedError : public DbError
{
public:
    using DbError::DbError;
};
