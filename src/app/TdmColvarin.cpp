/*
 * Loads the firm's courier account from the configuration table, joined with its web-service row,
 * and keeps each value in a public field. courierAccount hands four of those fields to the courier
 * as one value, so it gives only empty strings until loadConfiguration has run.
 */
#include "TdmColvarin.h"

#include "db/PgConnection.h"

// The left outer join keeps the configuration row even when no web-service row matches; base_url
// and eu_punct_lucru then come back NULL, because concatenating with NULL gives NULL.
const QString TdmColvarin::dsConfigAwbTertiFanSql = QStringLiteral(
    "select config_awb_terti_fan.*, firma_servicii_web.protocol_transmisie || '://' || firma_servicii_web.adresa_ip "
    "as base_url, firma_servicii_web.eu_punct_lucru from config_awb_terti_fan left outer join firma_servicii_web on "
    "config_awb_terti_fan.client_id_contractual_asociat = firma_servicii_web.client_id and firma_servicii_web.firma = "
    "'Fan Courier' ;");

TdmColvarin::TdmColvarin(PgConnection& conKorlin)
    : m_conKorlin(conKorlin)
{ }

void TdmColvarin::loadConfiguration()
{
    const PgResult config = m_conKorlin.exec(dsConfigAwbTertiFanSql);
    const auto field = [&config](const char* name) {
        // The column is looked up before the row count is checked, so every name goes through
        // requireColumn even when the result has no rows.
        const int column = config.requireColumn(QString::fromLatin1(name));
        return config.rowCount() > 0 ? config.text(0, column) : QString();
    };
    glClientIdOcazional = field("client_id_ocazional");
    glNumeClientContractual = field("user_name_contractual");
    glUserFan = field("user_name");
    glPassFan = field("user_pass");
    glBaseUrl = field("base_url");
    glEuPunctLucru = field("eu_punct_lucru");
}

CourierAccount TdmColvarin::courierAccount() const
{
    return { glBaseUrl, glUserFan, glPassFan, glClientIdOcazional };
}
