#pragma once

#include "TestDb.h"

#include "app/TdmColvarin.h"
#include "db/TdmCon.h"
#include "pickup/PickupRecords.h"

#include <gtest/gtest.h>

// A fresh business database with the firm, its working point "SEDIU", the courier account and three partners:
// ALFA SRL (legal person, working point Depozit) and POPESCU ION (client fidel) (private person).
class PickupDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.resetAll();
        db.seedWorld(seedWorld());
        dmCon.glUser = QStringLiteral("ion");
        dmCon.glDataBase = QStringLiteral("korlin_test");
        dmColvarin.loadConfiguration();
        exec("insert into fc_tip_serviciu(tip_serviciu) values ('Standard'), ('Cont Colector'), ('RedCode')");
        exec("insert into partener(partener, da_nu_persoana_juridica, judet, localitate, strada, nr_strada, "
             "contacte_telefoane, telefon, email_adr, cod_postal) values "
             "('ALFA SRL', true, 'Cluj', 'Cluj-Napoca', 'Str. Memorandumului', '28', 'Ana Pop', '0264000000', "
             "'office@alfa.ro', '400114'), "
             "('POPESCU ION (client fidel)', false, 'Iasi', 'Iasi', 'Str. Lunga', '5', 'Popescu Ion 0745000000', "
             "'0745000000', 'ion@popescu.ro', '700001')");
        exec("insert into partener_punct_lucru(partener, partener_punct_lucru, judet, localitate, strada, nr_strada, "
             "telefon, email_adr, cod_postal) values ('ALFA SRL', 'Depozit', 'Ilfov', 'Otopeni', "
             "'Calea Bucurestilor', '3', '0213000000', 'depozit@alfa.ro', '075100')");
    }

    virtual TestDb::World seedWorld() const { return {}; }

    void exec(const char* sql) { db.business().exec(QString::fromUtf8(sql)); }

    // A document of `partener` dated 2025-09-01.
    void addDoc(const char* tipDoc, const char* nrDoc, const char* partener, const char* punctLucru = nullptr)
    {
        db.business().exec(
            QStringLiteral("insert into doc(data_doc, tip_doc, nr_doc, partener, partener_punct_lucru) "
                           "values ('2025-09-01', :t, :n, :p, :pl)"),
            { { QStringLiteral("t"), QString::fromUtf8(tipDoc) },
              { QStringLiteral("n"), QString::fromUtf8(nrDoc) },
              { QStringLiteral("p"), QString::fromUtf8(partener) },
              { QStringLiteral("pl"), punctLucru ? QVariant(QString::fromUtf8(punctLucru)) : QVariant() } });
    }

    static PickupDocKey key(const char* tipDoc, const char* nrDoc)
    {
        return PickupDocKey { QDate(2025, 9, 1), QString::fromUtf8(tipDoc), QString::fromUtf8(nrDoc) };
    }

    TestDb db;
    TdmCon dmCon { TestCluster::get().settings() };
    TdmColvarin dmColvarin { dmCon.conKorlin };
};
