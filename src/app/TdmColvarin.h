#pragma once

#include "courier/CourierAccount.h"

#include <QString>

class PgConnection;

// The courier account of the firm, read once after the login; every courier call takes its values from here.
class TdmColvarin
{
public:
    explicit TdmColvarin(PgConnection& conKorlin);

    static const QString dsConfigAwbTertiFanSql;

    // Reads the first configuration row. A missing row or a NULL value leaves the variable empty; a database
    // error is raised after the variables read so far have been set.
    void loadConfiguration();

    // The variables as one value, read at the moment of the call.
    CourierAccount courierAccount() const;

    QString glUserFan;
    QString glPassFan;
    QString glClientIdOcazional;
    QString glNumeClientContractual;
    QString glBaseUrl;
    QString glEuPunctLucru;

private:
    PgConnection& m_conKorlin;
};
