/*
 * Caches the locality rows and the folded list built from them. Each is made on first request, and
 * list() reads the rows first when needed.
 */
#include "FanLocalities.h"

#include "db/PgConnection.h"

FanLocalities::FanLocalities(PgConnection& conKorlinGen)
    : m_conKorlinGen(conKorlinGen)
{ }

FanLocalities::~FanLocalities() = default;

const PgResult& FanLocalities::rows()
{
    if (!m_rows.isValid())
        m_rows = m_conKorlinGen.exec(LocalityList::listSql);
    return m_rows;
}

const LocalityList& FanLocalities::list()
{
    if (!m_list)
        m_list = std::make_unique<LocalityList>(LocalityList::fromResult(rows()));
    return *m_list;
}
