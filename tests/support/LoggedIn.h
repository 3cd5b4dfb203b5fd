#pragma once

#include "TestDb.h"
#include "app/TdmColvarin.h"
#include "db/TdmCon.h"

// The test databases and the program's connection and configuration modules over them, as a login leaves them.
struct LoggedIn
{
    // Empties the databases, seeds `world`, and logs in as its operator with its role: the business database named,
    // the firm's configuration read. Seed what the world lacks before or after; the configuration is read here.
    void logIn(const TestDb::World& world = {})
    {
        db.resetAll();
        db.seedWorld(world);
        dmCon.glUser = world.user;
        dmCon.glUserRol = world.role;
        dmCon.glDataBase = TestCluster::get().dbBusiness;
        dmColvarin.loadConfiguration();
    }

    TestDb db;
    TdmCon dmCon { TestCluster::get().settings() };
    TdmColvarin dmColvarin { dmCon.conKorlin };
};
