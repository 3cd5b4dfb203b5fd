/*
 * Fills the pickup form's two working records for one document from database reads. The shipment
 * record gets its sender from the document's partner and that partner's deduced address, its
 * recipient from the firm and its working point, and parcel defaults from the document's gross
 * weight. The order record gets a fixed service list and a next-day pickup. prepare() runs the
 * four steps in a fixed order on the form data it is given. Every text value goes through
 * setTextField, so it is cut to its field's size. A step that throws keeps what earlier steps
 * filled and leaves later records closed.
 */
#include "PickupPreparation.h"

#include "app/TdmColvarin.h"
#include "core/AppError.h"
#include "db/TdmCon.h"

#include <QLocale>

// Reads the partner and its working point for the sender name; it binds the three p-prefixed names
// that documentParams supplies.
const QString PickupPreparation::dsDocSql = QStringLiteral(
    "select data_doc, tip_doc, nr_doc, partener, partener_punct_lucru, data_anulare, transport_nr, emitent, "
    "magazie_sursa, magazie_dest from doc where data_doc = :pDataDoc and tip_doc = :pTipDoc and nr_doc = :pNrDoc ;");
// Its parameters are named data_doc, tip_doc and nr_doc, not the p-prefixed ones, so prepareSender
// binds them separately. In the returned row, adresa_dedusa picks which address columns
// fillSenderAddress copies, and da_nu_persoana_juridica decides how the sender is named.
const QString PickupPreparation::dsDocAdrPartenerSql = QStringLiteral(
    "select view_doc_adr_livrare.*, partener.mod_livrare_marfa_default, partener.da_nu_persoana_juridica from "
    "view_doc_adr_livrare left outer join partener on view_doc_adr_livrare.partener = partener.partener where "
    "data_doc = :data_doc and tip_doc = :tip_doc and nr_doc = :nr_doc ;");
const QString PickupPreparation::dsEuPunctLucruSql = QStringLiteral(
    "select eu_punct_lucru.*, localit.judet from eu_punct_lucru left outer join localit on eu_punct_lucru.localit = "
    "localit.localit where eu_punct_lucru = :pEuPunctLucru ;");
// The order by tip_serviciu becomes the order of the shipment's service combo.
const QString PickupPreparation::dsFcTipServiciuSql =
    QStringLiteral("select * from fc_tip_serviciu order by tip_serviciu ;");
// Negative quantities weigh as positive ones through abs(). A document with no lines, or whose
// articles have no gross weight, sums to NULL, which prepareParcel treats like zero.
const QString PickupPreparation::dsTotalGreutateSql = QStringLiteral(
    "select sum(abs(cant) * articol.greutate_bruta) as total_greutate_bruta from doc_poz left outer join articol on "
    "doc_poz.articol = articol.articol where data_doc = :pDataDoc and tip_doc = :pTipDoc and nr_doc = :pNrDoc ;");

namespace {

using Awb = AwbTertiRecord;

// The name preselected in both records; the shipment gets it only when the read service list
// offers it.
const QString kStandard = QStringLiteral("Standard");

// The key as the document's own queries name it.
SqlParams documentParams(const DocumentKey& key)
{
    return { { QStringLiteral("pDataDoc"), key.dataDoc },
             { QStringLiteral("pTipDoc"), key.tipDoc },
             { QStringLiteral("pNrDoc"), key.nrDoc } };
}

// The first row's value of a column, empty when there is no row or the value is NULL.
QString firstRowText(const PgResult& result, const QString& column)
{
    const int index = result.requireColumn(column);
    return result.rowCount() > 0 ? result.text(0, index) : QString();
}

bool isBlankOrControl(QChar c)
{
    // Counts as blank: any code up to the space character (all ASCII control characters and the
    // space), any other control character, and any Unicode space such as the no-break space.
    return c.unicode() <= 0x20 || c.category() == QChar::Other_Control || c.isSpace();
}

struct AddressColumns
{
    const char* judet;
    const char* localitate;
    const char* strada;
    const char* nrStrada;
    const char* persoanaContact; // nullptr: the field is not prefilled from this address
    const char* telefon;
    const char* email;
    const char* codPostal;
};

// Maps the view's adresa_dedusa value to its set of columns. Any other value gives nullptr, and
// the sender address then stays empty.
const AddressColumns* addressColumnsFor(const QString& adresaDedusa)
{
    // The sets are static, so the returned pointer stays valid after the call. A nullptr column
    // leaves that field unfilled: the delivery set has no e-mail and the partner's working point
    // set has no contact person.
    static const AddressColumns livrare { "livrare_judet",
                                          "livrare_localitate",
                                          "livrare_strada",
                                          "livrare_nr_strada",
                                          "livrare_persoana_contact",
                                          "livrare_persoana_contact_telefon",
                                          nullptr,
                                          "livrare_cod_postal" };
    static const AddressColumns partenerPL { "pl_judet", "pl_localitate", "pl_strada",    "pl_nr_strada",
                                             nullptr,    "pl_telefon",    "pl_email_adr", "pl_cod_postal" };
    static const AddressColumns partener { "partener_judet",     "partener_localitate",         "partener_strada",
                                           "partener_nr_strada", "partener_contacte_telefoane", "partener_telefon",
                                           "partener_email_adr", "partener_cod_postal" };
    if (adresaDedusa == QLatin1String("livrare"))
        return &livrare;
    if (adresaDedusa == QLatin1String("partenerPL"))
        return &partenerPL;
    if (adresaDedusa == QLatin1String("partener"))
        return &partener;
    return nullptr;
}

void fillSenderAddress(Awb& record, const PgResult& adr)
{
    // With no address row, as with an unrecognised adresa_dedusa, the sender address fields keep
    // the empty values of the newly opened record.
    if (adr.rowCount() == 0)
        return;
    const AddressColumns* columns = addressColumnsFor(firstRowText(adr, QStringLiteral("adresa_dedusa")));
    if (!columns)
        return;
    // A nullptr column is skipped, so that field keeps its empty value.
    const auto put = [&](QString Awb::*member, const char* column) {
        if (column)
            setTextField(record, member, firstRowText(adr, QString::fromLatin1(column)));
    };
    put(&Awb::judetExp, columns->judet);
    put(&Awb::localitateExp, columns->localitate);
    put(&Awb::stradaExp, columns->strada);
    put(&Awb::nrStradaExp, columns->nrStrada);
    put(&Awb::persoanaContactExp, columns->persoanaContact);
    put(&Awb::telefonExp, columns->telefon);
    put(&Awb::emailExp, columns->email);
    put(&Awb::codPostalExp, columns->codPostal);
}

} // namespace

PickupPreparation::PickupPreparation(TdmCon& dmCon, TdmColvarin& dmColvarin)
    : m_dmCon(dmCon)
    , m_dmColvarin(dmColvarin)
{ }

QString PickupPreparation::privatePersonName(const QString& partener)
{
    // Example: " Some Name (x)" is cut before "(" to " Some Name ", then trimmed to "Some Name".
    // Without "(" the whole text is trimmed, and a leading "(" gives an empty name.
    const qsizetype paren = partener.indexOf(QLatin1Char('('));
    const QString name = paren < 0 ? partener : partener.left(paren);
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && isBlankOrControl(name.at(begin)))
        ++begin;
    // The end > begin test stops an all-blank name from being scanned a second time; such a name
    // yields an empty string.
    while (end > begin && isBlankOrControl(name.at(end - 1)))
        --end;
    return name.mid(begin, end - begin);
}

QString PickupPreparation::documentCaption(const DocumentKey& key)
{
    // Example: type "FactCI", number "12" gives "FactCI nr. 12 din " followed by the date in the
    // current locale's short format and two trailing spaces.
    return key.tipDoc + QStringLiteral(" nr. ") + key.nrDoc + QStringLiteral(" din ")
        + QLocale().toString(key.dataDoc, QLocale::ShortFormat) + QStringLiteral("  ");
}

void PickupPreparation::prepare(const DocumentKey& key, PickupFormData& data, const QDateTime& now) const
{
    // The records are closed until the steps below open them, as after the form's last close.
    data.dsMemAwbTerti.reset();
    data.dsMemOrder.reset();

    data.docCaption = documentCaption(key);
    Awb& awb = prepareSender(key, data);
    prepareRecipient(key, awb);
    prepareParcel(key, data, awb);
    // The order step runs last, so a throw in any earlier step leaves the order record closed.
    prepareOrder(data, now);
}

// The shipment record opens only once the document and its address were read.
AwbTertiRecord& PickupPreparation::prepareSender(const DocumentKey& key, PickupFormData& data) const
{
    PgConnection& db = m_dmCon.conKorlin;
    // Both queries run before the record opens, so a failed read leaves dsMemAwbTerti closed and
    // its panels disabled.
    const PgResult doc = db.exec(dsDocSql, documentParams(key));
    const PgResult adr = db.exec(dsDocAdrPartenerSql,
                                 { { QStringLiteral("data_doc"), key.dataDoc },
                                   { QStringLiteral("tip_doc"), key.tipDoc },
                                   { QStringLiteral("nr_doc"), key.nrDoc } });

    Awb& awb = data.dsMemAwbTerti.emplace();

    const int legalColumn = adr.requireColumn(QStringLiteral("da_nu_persoana_juridica"));
    // No address row, or a NULL flag, counts as a private person.
    const bool legalPerson = adr.rowCount() > 0 && adr.toBool(0, legalColumn).value_or(false);
    const QString partener = firstRowText(doc, QStringLiteral("partener"));
    if (legalPerson) {
        // Example: partner "P" and working point "L" give "P L", cut to the 50 characters of
        // numeExp.
        setTextField(awb, &Awb::numeExp,
                     partener + QLatin1Char(' ') + firstRowText(doc, QStringLiteral("partener_punct_lucru")));
    } else {
        setTextField(awb, &Awb::numeExp, privatePersonName(partener));
    }
    fillSenderAddress(awb, adr);
    return awb;
}

void PickupPreparation::prepareRecipient(const DocumentKey& key, AwbTertiRecord& awb) const
{
    const PgResult eu = m_dmCon.dsEu();
    // Outside one specific database, the recipient is the firm's own name from dsEu. In that
    // database it is a fixed name chosen by the document type, and any other type stops
    // preparation here, with the sender already filled in.
    if (m_dmCon.glDataBase != QLatin1String("arvela")) {
        setTextField(awb, &Awb::numeDest, firstRowText(eu, QStringLiteral("eu")));
    } else if (key.tipDoc == QLatin1String("RepServ")) {
        setTextField(awb, &Awb::numeDest, QStringLiteral("ARVELA DISTRIBUTION SRL Service"));
    } else if (key.tipDoc == QLatin1String("FactCI")) {
        setTextField(awb, &Awb::numeDest, QStringLiteral("ARVELA DISTRIBUTION SRL Vanzari"));
    } else {
        throw AppError(QStringLiteral("Pentru tipul de document = ") + key.tipDoc
                       + QStringLiteral(" nu este configurat numele destinatarului."));
    }

    // The recipient's address is the firm's working point glEuPunctLucru, and its county comes
    // from the locality join. Every column is empty when no working point row matches.
    const PgResult pl =
        m_dmCon.conKorlin.exec(dsEuPunctLucruSql, { { QStringLiteral("pEuPunctLucru"), m_dmColvarin.glEuPunctLucru } });
    const auto fromPl = [&](QString Awb::*member, const char* column) {
        setTextField(awb, member, firstRowText(pl, QString::fromLatin1(column)));
    };
    fromPl(&Awb::judetDest, "judet");
    fromPl(&Awb::localitateDest, "localit");
    fromPl(&Awb::stradaDest, "strada");
    fromPl(&Awb::nrStradaDest, "nr_strada");
    fromPl(&Awb::blocDest, "bloc");
    fromPl(&Awb::scaraDest, "scara");
    fromPl(&Awb::etajDest, "etaj");
    fromPl(&Awb::apartamentDest, "apartament");
    fromPl(&Awb::codPostalDest, "cod_postal");
    setTextField(awb, &Awb::telefonDest, firstRowText(eu, QStringLiteral("telefon")));
    setTextField(awb, &Awb::emailDest, firstRowText(eu, QStringLiteral("email_adr")));
}

void PickupPreparation::prepareParcel(const DocumentKey& key, PickupFormData& data, AwbTertiRecord& awb) const
{
    PgConnection& db = m_dmCon.conKorlin;
    // Read only while the list is empty: the first successful read fills it and later shows reuse
    // it.
    if (data.awbServiceTypes.isEmpty()) {
        const PgResult types = db.exec(dsFcTipServiciuSql);
        const int column = types.requireColumn(QStringLiteral("tip_serviciu"));
        for (int row = 0; row < types.rowCount(); ++row)
            data.awbServiceTypes.append(types.text(row, column));
    }

    // Rebuilt at every show. The third option is the contractual client's name, and the default
    // payer is the second one, "destinatar".
    data.payerOptions =
        QStringList { QStringLiteral("expeditor"), QStringLiteral("destinatar"), m_dmColvarin.glNumeClientContractual };
    setTextField(awb, &Awb::cinePlateste, data.payerOptions.at(1));

    // When the list lacks this name, tipServiciu stays empty.
    if (data.awbServiceTypes.contains(kStandard))
        setTextField(awb, &Awb::tipServiciu, kStandard);
    awb.nrColete = 1;

    const PgResult weight = db.exec(dsTotalGreutateSql, documentParams(key));
    const int weightColumn = weight.requireColumn(QStringLiteral("total_greutate_bruta"));
    const std::optional<double> total =
        weight.rowCount() > 0 ? weight.toDouble(0, weightColumn) : std::optional<double>();
    // Example: a NULL or zero sum gives 0.1, so the weight test of the input validation passes; a
    // sum of 2.5 is kept as 2.5.
    awb.greutate = total.value_or(0) != 0 ? *total : 0.1;

    // The dimensions start at 1, so the nonzero tests of the input validation pass until the user
    // edits them.
    awb.inaltime = 1;
    awb.latime = 1;
    awb.lungime = 1;
}

void PickupPreparation::prepareOrder(PickupFormData& data, const QDateTime& now)
{
    OrderRecord& order = data.dsMemOrder.emplace();
    if (data.orderServiceTypes.isEmpty()) {
        data.orderServiceTypes =
            QStringList { kStandard, QStringLiteral("Express Loco 1H"), QStringLiteral("Express Loco 2H"),
                          QStringLiteral("Express Loco 4H"), QStringLiteral("Express Loco 6H") };
    }
    setTextField(order, &OrderRecord::tipServiciu, kStandard);

    // Example: now at 16:30 gives tomorrow as the pickup date, a start of 16:30 and an end 120
    // minutes later, 18:30. Only the time of day of both ends is used.
    const QDateTime tomorrow = now.addDays(1);
    order.pickup_date = now.date().addDays(1);
    order.pickupHourStart = tomorrow;
    order.pickupHourEnd = tomorrow.addSecs(qint64(120) * 60);
}
