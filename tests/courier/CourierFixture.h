/*
 * Fixture shared by the courier tests. One simulator serves the whole suite and is reset before
 * each test, so its log and scripted answers start empty. Each test gets a new client with
 * two-second connect and read time-outs and its own temporary label directory.
 */
#pragma once

#include "CourierSim.h"
#include "ErrorOf.h"
#include "TestPrinters.h"
#include "courier/TfProcAwbTerti.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// One simulator for the whole suite, reset before every test; a fresh client per test with short time-outs
// and its own label directory.
class CourierTest : public ::testing::Test
{
public:
    // The simulator exists only between these two hooks, so sim() and base() are valid only inside
    // tests of the suite.
    static void SetUpTestSuite() { s_sim = std::make_unique<CourierSim>(); }
    static void TearDownTestSuite() { s_sim.reset(); }

protected:
    void SetUp() override
    {
        // Reset before the client is built, so nothing scripted or logged by an earlier test is
        // seen.
        sim().reset();
        ASSERT_TRUE(m_labels.isValid());
        CourierOptions options;
        options.http.connectTimeoutMs = 2000;
        options.http.readTimeoutMs = 2000;
        options.labelDirectory = m_labels.path();
        courier = std::make_unique<TfProcAwbTerti>(options);
    }

    static CourierSim& sim() { return *s_sim; }
    QString base() const { return s_sim->baseUrl(); }
    static QString user() { return QStringLiteral("clienttest"); }
    static QString pass() { return QStringLiteral("testing"); }
    static QString clientId() { return QStringLiteral("7032158"); }

    // A member, so each test writes labels into a fresh directory that is removed with the
    // fixture.
    QTemporaryDir m_labels;
    std::unique_ptr<TfProcAwbTerti> courier;

private:
    static inline std::unique_ptr<CourierSim> s_sim;
};
