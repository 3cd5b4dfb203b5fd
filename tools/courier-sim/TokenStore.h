#pragma once

#include "Clock.h"

#include <map>
#include <random>
#include <string>

namespace sim {

struct IssuedToken
{
    std::string token;
    std::string expiresAt;
};

// Bearer tokens in the "<id>|<40 letters and digits>" form; not thread-safe on its own.
class TokenStore
{
public:
    TokenStore();

    IssuedToken issue(long long lifetimeSec);
    bool valid(const std::string& token) const;
    void expireAll();
    void clear();
    std::size_t size() const { return m_expiry.size(); }

private:
    std::map<std::string, SystemTime> m_expiry;
    std::mt19937_64 m_random;
    long long m_nextId;
};

} // namespace sim
