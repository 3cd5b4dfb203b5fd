/*
 * Tests how PickupPreparation fills the pickup form from a document in the test database. It
 * covers the sender from a delivery address, a partner's working point or a natural person; the
 * recipient and default values; the service and payer lists; the weight from the document lines;
 * the pickup window; and field truncation. Each test adds its documents through the fixture, then
 * prepares the form, optionally at a fixed time.
 */
#include "PickupDbFixture.h"

#include "core/AppError.h"
#include "pickup/PickupGeneration.h"
#include "pickup/PickupPreparation.h"

#include <QLocale>
#include <QStringList>

namespace {
// The thirteen sender fields in a fixed order: the nine the cases list, then building, entrance,
// floor and apartment.
QStringList senderOf(const AwbTertiRecord& r)
{
    return { r.numeExp,     r.persoanaContactExp, r.telefonExp, r.emailExp, r.judetExp, r.localitateExp, r.stradaExp,
             r.nrStradaExp, r.codPostalExp,       r.blocExp,    r.scaraExp, r.etajExp,  r.apartamentExp };
}

using Strings = std::vector<std::string>;

// Converts to std::string so gtest prints readable values when a comparison fails.
Strings show(const QStringList& list)
{
    Strings out;
    for (const QString& text : list)
        out.push_back(text.toStdString());
    return out;
}

// Identity overload, so both sides of a comparison go through show and compare as Strings.
Strings show(Strings list)
{
    return list;
}

class PickupPrefill : public PickupDbTest
{
protected:
    // A fixed now makes the pickup date and hours deterministic; otherwise the current time is
    // used.
    PickupFormData prepare(const DocumentKey& key, const QDateTime& now = QDateTime::currentDateTime())
    {
        PickupFormData data;
        PickupPreparation(dmCon, dmColvarin).prepare(key, data, now);
        return data;
    }
};

TEST_F(PickupPrefill, SenderByAddressKindAndPartnerKind)
{
    addDoc("RepServ", "R1", "ALFA SRL", "Depozit");
    exec("insert into doc_adr_livrare(data_doc, tip_doc, nr_doc, judet, localitate, strada, nr_strada, cod_postal, "
         "persoana_contact, persoana_contact_telefon) values ('2025-09-01', 'RepServ', 'R1', 'Brasov', 'Brasov', "
         "'Str. Republicii', '10', '500030', 'Mihai Stan', '0733000000')");
    addDoc("RepServ", "R2", "ALFA SRL", "Depozit");
    addDoc("RepServ", "R3", "POPESCU ION (client fidel)");
    addDoc("FactCI", "F1", "ALFA SRL");

    // Every document here is dated 2025-09-01 by addDoc, and the R3 partner's "(client fidel)"
    // suffix does not appear in the prepared name.
    const struct
    {
        const char* nrDoc;
        Strings sender; // name, contact, phone, e-mail, county, locality, street, number, postal code
    } cases[] = {
        // The delivery address carries no e-mail: the operator has to type one.
        { "R1",
          { "ALFA SRL Depozit", "Mihai Stan", "0733000000", "", "Brasov", "Brasov", "Str. Republicii", "10",
            "500030" } },
        // The partner's working point names no contact person.
        { "R2",
          { "ALFA SRL Depozit", "", "0213000000", "depozit@alfa.ro", "Ilfov", "Otopeni", "Calea Bucurestilor", "3",
            "075100" } },
        { "R3",
          { "POPESCU ION", "Popescu Ion 0745000000", "0745000000", "ion@popescu.ro", "Iasi", "Iasi", "Str. Lunga", "5",
            "700001" } },
        // A legal person without a working point: its name and one space.
        { "F1",
          { "ALFA SRL ", "Ana Pop", "0264000000", "office@alfa.ro", "Cluj", "Cluj-Napoca", "Str. Memorandumului", "28",
            "400114" } },
        // No such document: no name, no address, and still no error.
        { "NONE", { "", "", "", "", "", "", "", "", "" } },
    };
    for (const auto& c : cases) {
        const QString nr = QString::fromUtf8(c.nrDoc);
        // F1 is the only FactCI document; every other case, including the missing "NONE", is
        // looked up as RepServ.
        const PickupFormData data = prepare(key(nr == QLatin1String("F1") ? "FactCI" : "RepServ", c.nrDoc));
        ASSERT_TRUE(data.dsMemAwbTerti) << c.nrDoc;
        ASSERT_TRUE(data.dsMemOrder) << c.nrDoc;
        // Building, entrance, floor and apartment are never prefilled.
        Strings expected = c.sender;
        // Appends four empty strings for the building, entrance, floor and apartment fields.
        expected.insert(expected.end(), 4, std::string());
        EXPECT_EQ(show(senderOf(*data.dsMemAwbTerti)), expected) << c.nrDoc;
    }
}

TEST_F(PickupPrefill, RecipientListsAndDefaults)
{
    addDoc("RepServ", "R3", "POPESCU ION (client fidel)");
    const PickupFormData data = prepare(key("RepServ", "R3"));
    // The caption is the type, "nr.", the number, "din" and the date in the current locale's short
    // format, followed by two spaces, so the test holds under any locale.
    EXPECT_EQ(data.docCaption,
              QStringLiteral("RepServ nr. R3 din ") + QLocale().toString(QDate(2025, 9, 1), QLocale::ShortFormat)
                  + QStringLiteral("  "));
    const AwbTertiRecord& r = *data.dsMemAwbTerti;
    const QStringList recipient { r.numeDest,       r.persoanaContactDest, r.telefonDest,  r.emailDest, r.judetDest,
                                  r.localitateDest, r.stradaDest,          r.nrStradaDest, r.blocDest,  r.scaraDest,
                                  r.etajDest,       r.apartamentDest,      r.codPostalDest };
    EXPECT_EQ(show(recipient),
              show(Strings { "FIRMA TEST SRL", "", "0211234567", "office@firmatest.ro", "Bucuresti", "Bucuresti",
                             "Str. Fabricii", "1", "B1", "A", "2", "7", "060001" }));

    // The service types as the test database lists them; "Standard" is the preselected one.
    EXPECT_EQ(show(data.awbServiceTypes), show(Strings { "Cont Colector", "RedCode", "Standard" }));
    EXPECT_EQ(r.tipServiciu.toStdString(), "Standard");
    // The contractual client's name is offered as a third payer, after sender and recipient.
    EXPECT_EQ(show(data.payerOptions), show(Strings { "expeditor", "destinatar", "FIRMA TEST CONTRACT" }));
    EXPECT_EQ(r.cinePlateste.toStdString(), "destinatar");
    // Default parcel: one package measuring 1 × 1 × 1, with no envelopes and no declared value.
    EXPECT_EQ(r.nrColete, 1);
    EXPECT_EQ(r.inaltime, 1);
    EXPECT_EQ(r.latime, 1);
    EXPECT_EQ(r.lungime, 1);
    EXPECT_FALSE(r.nrPlicuri.has_value());
    EXPECT_FALSE(r.valoareDeclarata.has_value());
    EXPECT_TRUE(r.obs.isEmpty() && r.continut.isEmpty());

    const OrderRecord& o = *data.dsMemOrder;
    EXPECT_EQ(show(data.orderServiceTypes),
              show(Strings { "Standard", "Express Loco 1H", "Express Loco 2H", "Express Loco 4H", "Express Loco 6H" }));
    EXPECT_EQ(o.tipServiciu.toStdString(), "Standard");
    EXPECT_TRUE(o.obs.isEmpty());
}

// One PickupPreparation reads the service list once and keeps it for later prepare calls, while
// payer options are rebuilt on every call from glNumeClientContractual.
TEST_F(PickupPrefill, ServiceListIsReadOncePayerOptionsEveryTime)
{
    addDoc("RepServ", "R3", "POPESCU ION (client fidel)");
    addDoc("FactCI", "F1", "ALFA SRL");
    PickupFormData data;
    PickupPreparation preparation(dmCon, dmColvarin);
    preparation.prepare(key("RepServ", "R3"), data);

    exec("delete from fc_tip_serviciu where tip_serviciu <> 'RedCode'");
    dmColvarin.glNumeClientContractual = QStringLiteral("ALT CONTRACT");
    preparation.prepare(key("FactCI", "F1"), data);
    EXPECT_EQ(show(data.awbServiceTypes), show(Strings { "Cont Colector", "RedCode", "Standard" }));
    EXPECT_EQ(show(data.payerOptions), show(Strings { "expeditor", "destinatar", "ALT CONTRACT" }));

    // Read fresh, a list without "Standard" leaves the service type empty.
    const PickupFormData fresh = prepare(key("FactCI", "F1"));
    EXPECT_EQ(show(fresh.awbServiceTypes), show(Strings { "RedCode" }));
    EXPECT_TRUE(fresh.dsMemAwbTerti->tipServiciu.isEmpty());
}

TEST_F(PickupPrefill, WeightFromTheDocumentLines)
{
    // Gross weights of zero, null, 5 and 2.5, so both the fallback and the summing path are
    // exercised.
    exec("insert into articol(articol, greutate_bruta) values ('USOR', 0), ('FARA', null), ('CUTIE', 5), "
         "('PLIC', 2.5)");
    const struct
    {
        const char* nrDoc;
        const char* lines; // (scv, articol, cant) values, or nullptr for none
        double weight;
    } cases[] = {
        { "W0", "(1, 'USOR', 3)", 0.1 },
        { "WNULL", nullptr, 0.1 },
        { "WFARA", "(1, 'FARA', 2)", 0.1 },
        { "W125", "(1, 'CUTIE', -2), (2, 'PLIC', 1)", 12.5 },
    };
    for (const auto& c : cases) {
        addDoc("RepServ", c.nrDoc, "ALFA SRL");
        if (c.lines) {
            // The line values are spliced in with %1, while the document number is bound as :n.
            db.business().exec(
                QStringLiteral("insert into doc_poz(data_doc, tip_doc, nr_doc, scv, articol, cant) select "
                               "'2025-09-01', 'RepServ', :n, v.* from (values %1) v")
                    .arg(QString::fromUtf8(c.lines)),
                { { QStringLiteral("n"), QString::fromUtf8(c.nrDoc) } });
        }
        const PickupFormData data = prepare(key("RepServ", c.nrDoc));
        // Compared exactly; 12.5 and 0.1 are expected to come back as these exact double values.
        EXPECT_EQ(data.dsMemAwbTerti->greutate, c.weight) << c.nrDoc;
    }
}

TEST_F(PickupPrefill, ArvelaNamesTheRecipientByDocumentType)
{
    // With the database named "arvela", the recipient name depends on the document type: Service
    // for RepServ and Vanzari for FactCI.
    dmCon.glDataBase = QStringLiteral("arvela");
    addDoc("RepServ", "R3", "POPESCU ION (client fidel)");
    addDoc("FactCI", "F1", "ALFA SRL");
    addDoc("AvizCI", "A1", "ALFA SRL");
    EXPECT_EQ(prepare(key("RepServ", "R3")).dsMemAwbTerti->numeDest.toStdString(), "ARVELA DISTRIBUTION SRL Service");
    EXPECT_EQ(prepare(key("FactCI", "F1")).dsMemAwbTerti->numeDest.toStdString(), "ARVELA DISTRIBUTION SRL Vanzari");

    PickupFormData data;
    // AvizCI has no recipient name configured for arvela, so prepare throws this AppError.
    try {
        PickupPreparation(dmCon, dmColvarin).prepare(key("AvizCI", "A1"), data);
        FAIL() << "an AvizCI document of arvela has no recipient name";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message().toStdString(),
                  "Pentru tipul de document = AvizCI nu este configurat numele destinatarului.");
    }
    // Stopped there: the sender is prepared, the recipient's address and the pickup order are not.
    ASSERT_TRUE(data.dsMemAwbTerti);
    // The sender part filled before the throw keeps the legal-person form: name plus one space.
    EXPECT_EQ(data.dsMemAwbTerti->numeExp.toStdString(), "ALFA SRL ");
    EXPECT_TRUE(data.dsMemAwbTerti->numeDest.isEmpty());
    EXPECT_TRUE(data.dsMemAwbTerti->judetDest.isEmpty());
    EXPECT_FALSE(data.dsMemAwbTerti->nrColete.has_value());
    EXPECT_FALSE(data.dsMemOrder.has_value());
}

// At 23:30 the pickup is set for the next day at the same time, and the two-hour window ends on
// the day after that.
TEST_F(PickupPrefill, PickupTomorrowForTwoHoursEvenAcrossMidnight)
{
    addDoc("RepServ", "R3", "POPESCU ION (client fidel)");
    const PickupFormData data = prepare(key("RepServ", "R3"), QDateTime(QDate(2025, 9, 1), QTime(23, 30)));
    const OrderRecord& o = *data.dsMemOrder;
    EXPECT_EQ(o.pickup_date, QDate(2025, 9, 2));
    EXPECT_EQ(o.pickupHourStart, QDateTime(QDate(2025, 9, 2), QTime(23, 30)));
    EXPECT_EQ(o.pickupHourEnd, QDateTime(QDate(2025, 9, 3), QTime(1, 30)));
    const TFanOrder request = buildOrderRequest(*data.dsMemAwbTerti, o, QStringLiteral("1"), QStringLiteral("2"));
    // The request writes the date as yyyy-MM-dd and the hours as HH:mm, so the window reads 23:30
    // to 01:30.
    EXPECT_EQ(request.info.pickupDate.toStdString(), "2025-09-02");
    EXPECT_EQ(request.info.pickupHours.first.toStdString(), "23:30");
    EXPECT_EQ(request.info.pickupHours.second.toStdString(), "01:30");
}

TEST_F(PickupPrefill, LongValuesAreCutToTheFieldSize)
{
    const QString longName = QStringLiteral("BETA CONSTRUCT INDUSTRIAL SI COMERCIAL SOCIETATE CU RASPUNDERE LIMITATA");
    // A contact of 80 characters, longer than the 50-character field.
    db.business().exec(QStringLiteral("insert into partener(partener, da_nu_persoana_juridica, contacte_telefoane, "
                                      "email_adr) values (:p, true, :c, 'x@y.ro')"),
                       { { QStringLiteral("p"), longName }, { QStringLiteral("c"), QString(80, QLatin1Char('c')) } });
    db.business().exec(QStringLiteral("insert into doc(data_doc, tip_doc, nr_doc, partener, partener_punct_lucru) "
                                      "values ('2025-09-01', 'RepServ', 'L1', :p, 'Punct de lucru Sud')"),
                       { { QStringLiteral("p"), longName } });
    const AwbTertiRecord r = *prepare(key("RepServ", "L1")).dsMemAwbTerti;
    // The name and working point are joined with one space, then cut to the first 50 characters.
    EXPECT_EQ(r.numeExp, (longName + QStringLiteral(" Punct de lucru Sud")).left(50));
    EXPECT_EQ(r.persoanaContactExp, QString(50, QLatin1Char('c')));
}

} // namespace
