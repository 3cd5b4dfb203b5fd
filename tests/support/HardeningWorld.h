#pragma once

#include "AnswerLosingProxy.h"
#include "ErrorOf.h"
#include "PickupSeed.h"
#include "ShipmentWorld.h"

#include "core/AppError.h"
#include "documents/DocumentLists.h"
#include "documents/ShipmentActions.h"
#include "pickup/PickupGeneration.h"
#include "pickup/PickupPreparation.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The start of a message, for test output: a message may carry megabytes of a courier answer.
std::string head(const QString& text);

// One simulator for the suite, with a courier password that the tests look for wherever it must not be. Before
// each case: a fresh business database with the courier account, the pickup partners and the document R3 for the
// pickup form, and the document window's lists and actions over it.
class HardeningTest : public ::testing::Test
{
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite() { s_sim.reset(); }

    static const QString courierPassword;

protected:
    void SetUp() override { fresh(); }
    void fresh();

    CourierSim& sim() { return *s_sim; }
    // The pickup form's records for R3, as the form prepares them.
    PickupFormData preparedR3();
    GeneratedShipment generateR3(const PickupFormData& data, TfProcAwbTerti& courier);
    static DocumentKey keyR3();
    // Lists the documents of the last year and makes `nrDoc` current.
    void searchAndSelect(const QString& nrDoc);
    DocumentKey addDoc(const QString& nrDoc);

    // AWBs and pickup orders live at the courier that no row of awb_terti_fan records and `message` does not name.
    QStringList orphans(const QString& message);
    int rows();
    // Secrets in a text: the courier password, the token the client holds, the database password.
    QStringList secretsIn(const QString& text);
    // The program's courier address goes through a proxy that loses the answers to `method` `path`.
    std::unique_ptr<AnswerLosingProxy> losing(const char* method, const char* path);

    std::unique_ptr<ShipmentWorld> world;
    std::unique_ptr<DocumentLists> lists;
    std::unique_ptr<ShipmentActions> actions;

private:
    static inline std::unique_ptr<CourierSim> s_sim;
};
