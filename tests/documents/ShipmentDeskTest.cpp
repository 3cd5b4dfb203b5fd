/*
 * Checks how the shipment desk makes a document and one of its shipments current, against a
 * database reset and seeded by seed::march before each test. SetUp builds the connection module
 * for user "ion" with role AWB, the column module over that connection's conKorlin, and the desk
 * over both plus a courier. It then turns every periodChanged, documentAsked and documentShown
 * signal into one line of told. The period 5 to 31 March is set and searched, and told is cleared
 * afterwards, so each test sees only what its own showDocument call announces, in order.
 */
#include "documents/ShipmentDesk.h"
#include "DocumentSeed.h"
#include "ErrorOf.h"
#include "TestDb.h"
#include "app/TdmColvarin.h"
#include "courier/TfProcAwbTerti.h"
#include "db/TdmCon.h"

#include <gtest/gtest.h>

namespace {

// The desk over the March documents, what it announces written down in order.
class ShipmentDeskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.resetAll();
        seed::march(db.business());
        dmCon = std::make_unique<TdmCon>(TestCluster::get().settings());
        dmCon->glUser = QStringLiteral("ion");
        dmCon->glUserRol = QStringLiteral("AWB");
        // dmColvarin takes dmCon's connection, so dmCon must be built first.
        dmColvarin = std::make_unique<TdmColvarin>(dmCon->conKorlin);
        desk = std::make_unique<ShipmentDesk>(*dmCon, *dmColvarin, courier);
        // Month and day only, so a widened period is told as "period 03-01 03-31".
        const auto date = [](const QDate& day) {
            return day.toString(QStringLiteral("MM-dd"));
        };
        // The desk is the context object, so each connection goes away with the desk and no lambda
        // outlives it.
        QObject::connect(desk.get(), &ShipmentDesk::periodChanged, desk.get(),
                         [this, date](const QDate& start, const QDate& end) {
                             told << QStringLiteral("period %1 %2").arg(date(start), date(end));
                         });
        QObject::connect(desk.get(), &ShipmentDesk::documentAsked, desk.get(),
                         [this](const DocumentKey& key, const QString& nrAwb) {
                             told << QStringLiteral("asked %1 %2").arg(key.nrDoc, nrAwb);
                         });
        QObject::connect(desk.get(), &ShipmentDesk::documentShown, desk.get(),
                         [this](const DocumentKey& key, const QString& nrAwb) {
                             told << QStringLiteral("shown %1 %2").arg(key.nrDoc, nrAwb);
                         });
        desk->setPeriod(QDate(2025, 3, 5), QDate(2025, 3, 31));
        desk->search();
        // The announcements of the SetUp search are dropped here; the tests check told from empty.
        told.clear();
    }

    QString current() const
    {
        // Names the current pair as nr_doc, a space, then nr_awb, e.g. "FC1 B200"; a failing call
        // must leave this text unchanged.
        return desk->lists().document(QStringLiteral("nr_doc")).toString() + QLatin1Char(' ')
            + desk->lists().shipment(QStringLiteral("nr_awb")).toString();
    }

    TestDb db;
    std::unique_ptr<TdmCon> dmCon;
    std::unique_ptr<TdmColvarin> dmColvarin;
    TfProcAwbTerti courier;
    // Declared last, so it is destroyed first, before the modules and courier it holds references
    // to.
    std::unique_ptr<ShipmentDesk> desk;
    QStringList told;
};

TEST_F(ShipmentDeskTest, DocumentInThePeriodBecomesCurrentWithItsShipment)
{
    // Dated 5 March, the period's first day, so the document is found as listed: told has no
    // period line between asked and shown.
    desk->showDocument({ QDate(2025, 3, 5), QStringLiteral("FactCI"), QStringLiteral("FC1") }, QStringLiteral("B200"));
    EXPECT_EQ(current().toStdString(), "FC1 B200");
    EXPECT_EQ(told.join(u'|').toStdString(), "asked FC1 B200|shown FC1 B200");
    EXPECT_EQ(desk->periodStart(), QDate(2025, 3, 5));
}

TEST_F(ShipmentDeskTest, DocumentBeforeThePeriodWidensItAndIsFoundBySearchingAgain)
{
    // Dated 1 March, before the period start of 5 March: the start moves to the document's date
    // and a new search finds it.
    desk->showDocument({ QDate(2025, 3, 1), QStringLiteral("RepServ"), QStringLiteral("RS1") }, QStringLiteral("A100"));
    EXPECT_EQ(current().toStdString(), "RS1 A100");
    // The end the operator chose stays.
    EXPECT_EQ(told.join(u'|').toStdString(), "asked RS1 A100|period 03-01 03-31|shown RS1 A100");
}

TEST_F(ShipmentDeskTest, DocumentThatCannotBeListedIsAFailureWithItsName)
{
    const struct
    {
        DocumentKey key;
        const char* message;
    } cases[] = {
        { { QDate(2025, 3, 10), QStringLiteral("RepServ"), QStringLiteral("RS9") },
          "Documentul RepServ RS9 din 2025-03-10 nu se gaseste in lista documentelor" },
        { { QDate(), QString(), QString() }, "AWB A100 nu are document inregistrat" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        told.clear();
        // Captured before the call so the check after it proves the failure left the current rows
        // where they were.
        const QString before = current();
        EXPECT_EQ(errorOf([&] { desk->showDocument(c.key, QStringLiteral("A100")); }).toStdString(), c.message);
        EXPECT_EQ(current(), before);
        // Only "shown" is ruled out; an "asked" line may still be in told.
        EXPECT_FALSE(told.join(u'|').contains(QStringLiteral("shown")));
    }
}

} // namespace
