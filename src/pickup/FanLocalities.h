#pragma once

#include "LocalityCheck.h"
#include "db/PgResult.h"

#include <memory>

class PgConnection;

// The courier's localities with their counties, read once for the run: the picker shows them, the pickup form checks
// typed localities against them. A read that failed is tried again at the next use.
class FanLocalities
{
public:
    explicit FanLocalities(PgConnection& conKorlinGen);
    ~FanLocalities();

    // The rows (`localitate`, `judet`), read now when they have not been read yet; a failure is raised.
    const PgResult& rows();
    bool isRead() const { return m_rows.isValid(); }
    // The rows folded for the checks, at the first call: the picker alone shows them without folding.
    const LocalityList& list();

private:
    PgConnection& m_conKorlinGen;
    PgResult m_rows;
    std::unique_ptr<LocalityList> m_list;
};
