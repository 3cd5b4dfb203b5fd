#pragma once

#include "ErrorOf.h"
#include "ShipmentWorld.h"
#include "TestPrinters.h"
#include "documents/ShipmentActions.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

inline const QString kAwbTracking = QStringLiteral("/reports/awb/tracking");
inline const QString kOrderTracking = QStringLiteral("/reports/orders/tracking");
// The simulator's answer to the first tracking of a new AWB: no events yet.
inline const QString kRegistered = QStringLiteral("AWB-ul a fost inregistrat de catre clientul expeditor");

// The AWB numbers or order ids each tracking request asked for, request by request.
inline std::vector<QStringList> askedIds(const std::vector<ReceivedRequest>& requests)
{
    std::vector<QStringList> asked;
    for (const ReceivedRequest& request : requests) {
        QStringList ids;
        for (const QString& field : request.query.split(u'&')) {
            const QString name = QUrl::fromPercentEncoding(field.section(u'=', 0, 0).toUtf8());
            if (name == QStringLiteral("awb[]") || name == QStringLiteral("orderId[]"))
                ids << QUrl::fromPercentEncoding(field.section(u'=', 1).toUtf8());
        }
        asked.push_back(ids);
    }
    return asked;
}

// One simulator for the suite; each test starts from an empty database with the document window's lists and
// actions over it, nothing searched yet.
class ActionsTest : public ::testing::Test
{
public:
    static void SetUpTestSuite() { s_sim = std::make_unique<CourierSim>(); }
    static void TearDownTestSuite() { s_sim.reset(); }

protected:
    void SetUp() override { world.reset(); }

    // Lists the documents of the last year and makes `nrDoc` current.
    void searchAndSelect(const QString& nrDoc = {})
    {
        const QDate today = QDate::currentDate();
        lists.search(world.dmCon.glUser, world.dmCon.glUserRol, today.addYears(-1), today);
        for (int row = 0; row < lists.dsRepServ().rowCount(); ++row) {
            if (lists.dsRepServ().text(row, QStringLiteral("nr_doc")) == nrDoc)
                lists.setCurrentDocument(row);
        }
    }

    static DocumentKey doc(const char* nrDoc, const char* tipDoc = "RepServ", QDate date = QDate::currentDate())
    {
        return { date, QString::fromUtf8(tipDoc), QString::fromUtf8(nrDoc) };
    }
    DocumentKey addDoc(const char* nrDoc, const char* tipDoc = "RepServ", QDate date = QDate::currentDate())
    {
        const DocumentKey key = doc(nrDoc, tipDoc, date);
        world.addDoc(key.tipDoc, key.nrDoc, key.dataDoc);
        return key;
    }

    static inline std::unique_ptr<CourierSim> s_sim;
    ShipmentWorld world { *s_sim };
    DocumentLists lists { world.dmCon.conKorlin };
    ShipmentActions actions { lists, world.dmCon.conKorlin, world.dmColvarin, world.courier };
};
