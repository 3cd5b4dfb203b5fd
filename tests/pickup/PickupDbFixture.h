#pragma once

#include "LoggedIn.h"
#include "PickupSeed.h"

#include "core/DocumentKey.h"
#include "pickup/PickupRecords.h"

#include <gtest/gtest.h>

// A fresh business database with the firm, its working point "SEDIU", the courier account and the partners of
// seedPickupPartners.
class PickupDbTest : public ::testing::Test, protected LoggedIn
{
protected:
    void SetUp() override
    {
        logIn(seedWorld());
        seedPickupPartners(db.business());
    }

    virtual TestDb::World seedWorld() const { return {}; }

    void exec(const char* sql) { db.business().exec(QString::fromUtf8(sql)); }

    void addDoc(const char* tipDoc, const char* nrDoc, const char* partener, const char* punctLucru = nullptr)
    {
        addPickupDoc(db.business(), tipDoc, nrDoc, partener, punctLucru);
    }

    static DocumentKey key(const char* tipDoc, const char* nrDoc)
    {
        return DocumentKey { QDate(2025, 9, 1), QString::fromUtf8(tipDoc), QString::fromUtf8(nrDoc) };
    }
};
