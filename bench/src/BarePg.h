#pragma once

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

using PgResultPtr = std::unique_ptr<PGresult, void (*)(PGresult*)>;

// libpq and nothing else: the limit the program's database path is measured against.
class BarePg
{
public:
    explicit BarePg(const std::string& conninfo);
    ~BarePg();
    BarePg(const BarePg&) = delete;
    BarePg& operator=(const BarePg&) = delete;

    struct Param
    {
        Oid type = 0;
        std::string text;
        bool null = false;
    };

    // Throws std::runtime_error with the server's message unless the statement succeeded.
    PgResultPtr exec(const std::string& sql, const std::vector<Param>& params = {});
    std::string scalar(const std::string& sql, const std::vector<Param>& params = {});

private:
    PGconn* m_conn = nullptr;
};

constexpr Oid kTextOid = 25;
constexpr Oid kDateOid = 1082;

inline BarePg::Param textParam(std::string value)
{
    return { kTextOid, std::move(value), false };
}

inline BarePg::Param nullParam(Oid type)
{
    return { type, {}, true };
}

// Touches every value of a result the way a reader must: NULL flag, length and bytes.
long long readEveryValue(const PGresult* result);
