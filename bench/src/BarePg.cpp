/*
 * Thin libpq wrapper. The constructor connects or throws. exec sends every parameter as text
 * through PQexecParams and returns the owned result, throwing on any status other than rows
 * returned or command completed. scalar takes the first cell of such a result, and readEveryValue
 * walks all cells of a result.
 */
#include "BarePg.h"

#include <stdexcept>

BarePg::BarePg(const std::string& conninfo)
    : m_conn(PQconnectdb(conninfo.c_str()))
{
    // PQconnectdb returns a connection object even when it fails, and the destructor will not run
    // for a constructor that throws, so the object is finished here before throwing.
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const std::string message = PQerrorMessage(m_conn);
        PQfinish(m_conn);
        throw std::runtime_error("connection failed: " + message);
    }
}

BarePg::~BarePg()
{
    PQfinish(m_conn);
}

PgResultPtr BarePg::exec(const std::string& sql, const std::vector<Param>& params)
{
    std::vector<Oid> types;
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const Param& p : params) {
        types.push_back(p.type);
        // A null pointer sends SQL NULL. For text-format parameters libpq ignores the lengths.
        values.push_back(p.null ? nullptr : p.text.c_str());
        lengths.push_back(int(p.text.size()));
    }
    PgResultPtr result(
        PQexecParams(m_conn, sql.c_str(), int(params.size()), types.data(), values.data(), lengths.data(), nullptr, 0),
        PQclear);
    // A null result, which libpq returns when it cannot allocate one, is treated as a fatal error.
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        throw std::runtime_error("statement failed: " + std::string(PQerrorMessage(m_conn)) + "\n" + sql);
    return result;
}

std::string BarePg::scalar(const std::string& sql, const std::vector<Param>& params)
{
    const PgResultPtr result = exec(sql, params);
    if (PQntuples(result.get()) < 1 || PQnfields(result.get()) < 1)
        throw std::runtime_error("no value from: " + sql);
    // A NULL value comes back as an empty string, the same as an empty text.
    return PQgetvalue(result.get(), 0, 0);
}

// Touches every non-null value by adding its length and its first and last bytes, so every byte of
// the result is read in full. For example, "ab" adds 2 + 97 + 98 = 197.
long long readEveryValue(const PGresult* result)
{
    long long sum = 0;
    const int rows = PQntuples(result), columns = PQnfields(result);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (PQgetisnull(result, r, c))
                continue;
            const int length = PQgetlength(result, r, c);
            const char* value = PQgetvalue(result, r, c);
            sum += length + (length > 0 ? value[0] + value[length - 1] : 0);
        }
    }
    return sum;
}
