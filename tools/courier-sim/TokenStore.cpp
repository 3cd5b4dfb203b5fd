/*
 * Issues bearer tokens, each a running numeric id, a '|' and 40 random letters and digits, and
 * keeps each token's expiry in a map keyed by the whole token. valid checks both presence and
 * expiry against the system clock. expireAll and clear turn every token stale or forget them all.
 */
#include "TokenStore.h"

namespace sim {

TokenStore::TokenStore()
    : m_random(std::random_device {}())
    , m_nextId(40000000 + static_cast<long long>(m_random() % 1000000))
{ }

IssuedToken TokenStore::issue(long long lifetimeSec)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // sizeof counts the terminating NUL, so the last index is sizeof - 2: 63 - 2 = 61 for the 62
    // characters.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    std::string token = std::to_string(m_nextId++) + "|";
    for (int i = 0; i < 40; ++i)
        token.push_back(kAlphabet[pick(m_random)]);
    const SystemTime expiry = std::chrono::system_clock::now() + std::chrono::seconds(lifetimeSec);
    m_expiry[token] = expiry;
    return IssuedToken { token, formatDateTime(expiry) };
}

bool TokenStore::valid(const std::string& token) const
{
    const auto it = m_expiry.find(token);
    return it != m_expiry.end() && std::chrono::system_clock::now() < it->second;
}

void TokenStore::expireAll()
{
    // One second back keeps valid's strict comparison false even within the same clock tick.
    const SystemTime past = std::chrono::system_clock::now() - std::chrono::seconds(1);
    for (auto& [token, expiry] : m_expiry)
        expiry = past;
}

void TokenStore::clear()
{
    m_expiry.clear();
}

} // namespace sim
