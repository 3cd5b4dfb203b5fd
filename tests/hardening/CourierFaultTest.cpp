// The courier failing in every way a network and a server can, at every step of every action that talks to it:
// the action ends with its message, nothing is written that should not be, and nothing is left at the courier
// that neither a row of awb_terti_fan nor the message names.
#include "HardeningWorld.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// Each fault replaces one scripted answer of the courier simulator. The last two deliver the
// correct body slowly, while the others withhold a usable one.
enum class Fault { Status500, Status503, Drop, ReadTimeout, NotJson, TenMegabytes, ByteByByte, ChunkedByteByByte };

struct FaultCase
{
    // Selects how faultyAnswer bends the answer and which message start expectedStart asks for.
    Fault fault;
    // The label used in SCOPED_TRACE and in failure output.
    const char* name;
};

// Every test runs through all eight cases in this order, calling fresh() before each one.
const FaultCase kFaults[] = {
    { Fault::Status500, "500" },           { Fault::Status503, "503" },
    { Fault::Drop, "connection dropped" }, { Fault::ReadTimeout, "read time-out" },
    { Fault::NotJson, "not JSON" },        { Fault::TenMegabytes, "10 MB body" },
    { Fault::ByteByByte, "byte by byte" }, { Fault::ChunkedByteByByte, "chunked, byte by byte" },
};

bool arrivesWhole(Fault fault)
{
    // These two faults send the healthy body intact, only slowly, so the action is expected to
    // succeed.
    return fault == Fault::ByteByByte || fault == Fault::ChunkedByteByByte;
}

// The request went out and no usable answer came back (none, or a server error's): the courier may have carried it
// out.
bool answerLost(Fault fault)
{
    // A non-JSON or oversized body counts as answered, because the courier plainly replied. Only
    // these four leave it unknown whether the courier acted.
    return fault == Fault::Drop || fault == Fault::ReadTimeout || fault == Fault::Status500
        || fault == Fault::Status503;
}

QByteArray tenMegabytes()
{
    // The body opens a JSON object and a string that never close, so it cannot be parsed even once
    // all 10 MB have been read. The static is built once and shared by every test.
    static const QByteArray body = "{\"data\":\"" + QByteArray(10 * 1024 * 1024, 'x');
    return body;
}

// The answer that the fault puts in place of the courier's: `good` is what a healthy courier would have sent.
ScriptedAnswer faultyAnswer(Fault fault, const char* method, const char* path, int okStatus, const QByteArray& good)
{
    ScriptedAnswer a;
    a.method = QString::fromLatin1(method);
    a.path = QString::fromLatin1(path);
    // The healthy status stays for the faults whose switch case does not override it, for example
    // 201 for /order with NotJson.
    a.status = okStatus;
    switch (fault) {
    case Fault::Status500:
        a.status = 500;
        a.body = R"({"message":"Server Error"})";
        break;
    case Fault::Status503:
        a.status = 503;
        a.body = "<html><body>Service Unavailable</body></html>";
        a.contentType = QStringLiteral("text/html");
        break;
    case Fault::Drop:
        a.drop = true;
        a.times = 2; // libcurl sends once more on a reused connection
        break;
    case Fault::ReadTimeout:
        a.delayMs = 6000; // the client gives up after 3 s of silence
        a.body = good;
        break;
    case Fault::NotJson:
        a.body = "<html><body>Bad Gateway</body></html>";
        a.contentType = QStringLiteral("text/html");
        break;
    case Fault::TenMegabytes:
        a.body = tenMegabytes();
        break;
    case Fault::ByteByByte:
    case Fault::ChunkedByteByByte:
        a.body = good;
        a.byteDelayMs = 2;
        a.chunked = fault == Fault::ChunkedByteByByte;
        break;
    }
    return a;
}

// How the action's message begins; `unreadable` is the operation's own message for an answer it cannot use.
QString expectedStart(Fault fault, const QString& unreadable)
{
    // Status faults produce a message quoting the HTTP status line, and transport faults produce
    // the REST client's failure text. Bodies that arrive but cannot be used, including the
    // byte-by-byte ones should they fail, fall back to the operation's own wording.
    switch (fault) {
    case Fault::Status500:
        return QStringLiteral("HTTP/1.1 500");
    case Fault::Status503:
        return QStringLiteral("HTTP/1.1 503");
    case Fault::Drop:
        return QStringLiteral("REST request failed: ");
    case Fault::ReadTimeout:
        return QStringLiteral("REST request failed: Read timed out");
    default:
        return unreadable;
    }
}

// Gathers every failure message so TearDown can check that none of them carries a secret.
class CourierFaults : public HardeningTest
{
protected:
    void TearDown() override
    {
        // Runs after every test, so a message that leaked a secret fails the test even when its
        // start was right.
        for (const QString& message : m_messages)
            EXPECT_EQ(secretsIn(message), QStringList()) << head(message);
    }

    // Checks the message of a failed action and keeps it for the secrets check.
    void expectFailure(const FaultCase& c, const QString& message, const QString& unreadable)
    {
        // The message is kept before it is checked, so it reaches the secrets check even if the
        // start does not match.
        m_messages << message;
        EXPECT_TRUE(message.startsWith(expectedStart(c.fault, unreadable))) << c.name << ": " << head(message);
    }

    void expectNothingOrphaned(const FaultCase& c, const QString& message)
    {
        // orphans(message) is expected to list nothing that the courier holds which neither a row
        // nor this message accounts for.
        EXPECT_EQ(orphans(message), QStringList()) << c.name << ": " << head(message);
    }

    QStringList m_messages;
};

// Faults the /intern-awb call of an R3 pickup. A slow but whole answer must lead to a written row
// tagged R3. Every other fault must leave no row, and it must warn of a possible AWB exactly when
// the answer was lost.
TEST_F(CourierFaults, AwbCreation)
{
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(c.name);
        fresh();
        const PickupFormData data = preparedR3();
        // A whole answer must name an AWB that the courier really holds, for the pickup order that follows.
        const QString awb = arrivesWhole(c.fault) ? world->bookAwb() : QStringLiteral("2150000000001");
        sim().script(
            faultyAnswer(c.fault, "POST", "/intern-awb", 200,
                         QStringLiteral(R"({"response":[{"awbNumber":%1,"errors":null}]})").arg(awb).toUtf8()));
        const QString message = errorOf([&] { generateR3(data, world->courier); });
        if (arrivesWhole(c.fault)) {
            EXPECT_EQ(message, QString()) << head(message);
            EXPECT_EQ(world->column(awb, QStringLiteral("nr_doc")), QStringLiteral("R3"));
        } else {
            expectFailure(c, message, QStringLiteral("(Eroare AWB Intern) Content ="));
            EXPECT_EQ(message.contains(QStringLiteral("un AWB pentru RepServ R3 din 01.09.2025 poate sa fi fost")),
                      answerLost(c.fault))
                << head(message);
            // No row may be written when the AWB answer is unusable.
            EXPECT_EQ(rows(), 0);
        }
        expectNothingOrphaned(c, message);
    }
}

// Faults the /order call that follows the AWB. On failure the AWB must be undone, so no row and no
// note of leftovers remain.
TEST_F(CourierFaults, OrderCreationUndoesTheAwb)
{
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(c.name);
        fresh();
        const PickupFormData data = preparedR3();
        // A whole answer must carry an order that the simulator knows, because the row's id_order
        // is compared with it.
        const QString order = arrivesWhole(c.fault) ? world->bookOrder() : QStringLiteral("1");
        sim().script(faultyAnswer(c.fault, "POST", "/order", 201,
                                  QStringLiteral(R"({"status":"success","data":{"id":"%1"}})").arg(order).toUtf8()));
        const QString message = errorOf([&] { generateR3(data, world->courier); });
        if (arrivesWhole(c.fault)) {
            EXPECT_EQ(message, QString()) << head(message);
            EXPECT_EQ(world->db.scalar(QStringLiteral("select id_order from awb_terti_fan")), order);
        } else {
            expectFailure(c, message, QStringLiteral("(Eroare Order) Eroare la parsare Json, nu s-a gasit id."));
            EXPECT_EQ(rows(), 0);
            // "Au ramas" would name leftovers at the courier. Its absence means the undo of the
            // AWB went through.
            EXPECT_FALSE(message.contains(QStringLiteral("Au ramas"))) << head(message);
            // The warning about an order possibly placed appears for Drop, ReadTimeout, 500 and
            // 503 only, matching answerLost.
            EXPECT_EQ(message.contains(QStringLiteral("o comanda pentru AWB")), answerLost(c.fault)) << head(message);
        }
        expectNothingOrphaned(c, message);
    }
}

// The order is refused with 422 and the AWB undo then meets the fault. The message must still
// start with the order's refusal and name what was left at the courier.
TEST_F(CourierFaults, FailedUndoNamesWhatIsLeft)
{
    for (const FaultCase& c : kFaults) {
        // A slow but whole answer lets the undo succeed, so it has no leftovers to name.
        if (arrivesWhole(c.fault))
            continue;
        SCOPED_TRACE(c.name);
        fresh();
        const PickupFormData data = preparedR3();
        ScriptedAnswer refused;
        refused.method = QStringLiteral("POST");
        refused.path = QStringLiteral("/order");
        refused.status = 422;
        refused.body = R"({"status":"error","message":"Data ridicarii este in trecut"})";
        sim().script(refused);
        sim().script(faultyAnswer(c.fault, "DELETE", "/awb", 200, R"({"status":"success"})"));
        const QString message = errorOf([&] { generateR3(data, world->courier); });
        // The message is kept by hand because expectFailure is not used, given that its start does
        // not depend on the fault.
        m_messages << message;
        EXPECT_TRUE(message.startsWith(QStringLiteral("(Eroare Order) - StatusCode = 422"))) << head(message);
        EXPECT_TRUE(message.contains(QStringLiteral("Au ramas la FanCourier"))) << head(message);
        EXPECT_EQ(rows(), 0);
        expectNothingOrphaned(c, message);
    }
}

// The three shipments go in one batch: a batch answer that cannot be read stops the pass before anything of the
// batch is written; one that arrives whole, however slowly, is used, and what it lacks is asked alone.
TEST_F(CourierFaults, BulkRefreshStopsAtTheBatchItCouldNotRead)
{
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(c.name);
        fresh();
        QStringList awbs;
        for (int i = 0; i < 3; ++i)
            awbs << world->bookShipment(addDoc(QStringLiteral("D%1").arg(i)), 3 - i);
        searchAndSelect(QStringLiteral("D0"));
        const QByteArray delivered = awbTrackingAnswer(awbs[1], QStringLiteral("S2"), QStringLiteral("Livrat"),
                                                       QStringLiteral("2025-09-02 10:00:00"));
        // The scripted batch answer reports only awbs[1], as delivered. When it arrives whole, the
        // other two must be asked one by one and get a status of their own.
        sim().script(faultyAnswer(c.fault, "GET", "reports/awb/tracking", 200, delivered));
        const QString message = errorOf([&] { actions->refreshAllStatuses(); });
        if (arrivesWhole(c.fault)) {
            EXPECT_EQ(message, QString()) << head(message);
            EXPECT_NE(world->column(awbs[0], QStringLiteral("status_awb")), QStringLiteral("<null>"));
            EXPECT_EQ(world->column(awbs[1], QStringLiteral("status_awb")), QStringLiteral("Livrat"));
            EXPECT_NE(world->column(awbs[1], QStringLiteral("data_finalizare_awb")), QStringLiteral("<null>"));
            EXPECT_NE(world->column(awbs[2], QStringLiteral("status_awb")), QStringLiteral("<null>"));
        } else {
            // For 500 and 503 the batch fails with a count: 0 of 3 read and 3 not read.
            if (c.fault == Fault::Status500 || c.fault == Fault::Status503) {
                // The pass ends with the courier's status and its count, not with the transport's words.
                m_messages << message;
                EXPECT_EQ(message,
                          QStringLiteral("Preluarea statusurilor s-a oprit: FanCourier a raspuns StatusCode = %1. Au "
                                         "fost preluate statusurile pentru 0 din 3 AWB-uri; 3 nu au fost citite.")
                              .arg(c.fault == Fault::Status500 ? 500 : 503));
            } else {
                expectFailure(c, message, QStringLiteral("(Eroare status AWB) - Content = "));
            }
            // Whatever the fault, no shipment of the unread batch gets a status.
            for (const QString& nrAwb : awbs)
                EXPECT_EQ(world->column(nrAwb, QStringLiteral("status_awb")), QStringLiteral("<null>"));
        }
        expectNothingOrphaned(c, message);
    }
}

// Faults the DELETE /order call of a shipment deletion. When it fails, the row must keep its order
// id, and the message must say the order may already be gone exactly when the answer was lost.
TEST_F(CourierFaults, DeletionOfTheOrderChangesNothing)
{
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(c.name);
        fresh();
        const QString awb = world->bookShipment(addDoc(QStringLiteral("D1")));
        const QString order = world->column(awb, QStringLiteral("id_order"));
        searchAndSelect(QStringLiteral("D1"));
        sim().script(faultyAnswer(c.fault, "DELETE", "/order", 200, R"({"status":"success","message":"sters"})"));
        const QString message = errorOf([&] { actions->deleteShipment(); });
        if (arrivesWhole(c.fault)) {
            EXPECT_EQ(message, QString()) << head(message);
            EXPECT_EQ(rows(), 0);
            continue; // the scripted answer deleted nothing at the simulator
        }
        expectFailure(c, message, QStringLiteral("Eroare la stergere comanda ridicare. Raspuns FanCourier = "));
        EXPECT_EQ(message.contains(QStringLiteral("poate fi deja sters")), answerLost(c.fault)) << head(message);
        EXPECT_EQ(world->column(awb, QStringLiteral("id_order")), order);
        expectNothingOrphaned(c, message);
    }
}

// Here the order deletion succeeds and the AWB deletion meets the fault. The row must stay, with
// its order cleared.
TEST_F(CourierFaults, DeletionOfTheAwbKeepsItsRow)
{
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(c.name);
        fresh();
        const QString awb = world->bookShipment(addDoc(QStringLiteral("D1")));
        searchAndSelect(QStringLiteral("D1"));
        sim().script(faultyAnswer(c.fault, "DELETE", "/awb", 200, R"({"status":"success","message":"sters"})"));
        const QString message = errorOf([&] { actions->deleteShipment(); });
        if (arrivesWhole(c.fault)) {
            EXPECT_EQ(message, QString()) << head(message);
            EXPECT_EQ(rows(), 0);
            continue;
        }
        expectFailure(c, message, QStringLiteral("Eroare la stergere intern-awb. Raspuns FanCourier = "));
        EXPECT_EQ(message.contains(QStringLiteral("poate fi deja sters")), answerLost(c.fault)) << head(message);
        // The order is gone at the courier and in the row; the AWB stays recorded, to be deleted again.
        EXPECT_EQ(world->column(awb, QStringLiteral("id_order")), QStringLiteral("<null>"));
        expectNothingOrphaned(c, message);
    }
}

TEST_F(CourierFaults, LabelIsWrittenOnlyWhenItArrived)
{
    // A minimal PDF, enough to pass the "%PDF-" check and to be compared byte for byte.
    const QByteArray pdf = "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(c.name);
        fresh();
        const QString awb = world->bookShipment(addDoc(QStringLiteral("D1")));
        searchAndSelect(QStringLiteral("D1"));
        const ScriptedAnswer answer = faultyAnswer(c.fault, "GET", "/awb/label", 200, pdf);
        sim().script(answer);
        QString path;
        const QString message = errorOf([&] { path = actions->downloadLabel(); });
        const QString target = world->courier.labelFilePath();
        // A 200 answer is the label only when it is a PDF; anything else is the courier explaining its absence.
        if (answer.status == 200 && !answer.drop && answer.delayMs == 0 && answer.body.startsWith("%PDF-")) {
            EXPECT_EQ(message, QString()) << head(message);
            EXPECT_EQ(path, target);
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // The file must hold exactly the bytes served, even when they arrived one at a time or
            // in chunks.
            EXPECT_TRUE(file.readAll() == answer.body);
        } else {
            expectFailure(c, message, QStringLiteral("Eticheta AWB ") + awb + QStringLiteral(" nu a fost primita."));
            EXPECT_EQ(path, QString());
            // A failed download must leave no file, not even a partial or empty one.
            EXPECT_FALSE(QFileInfo::exists(target));
        }
    }
}

// The label directory cannot be written in any of the cases. downloadLabel must then fail naming
// the file, return an empty path and leave no file at that path.
TEST_F(CourierFaults, UnwritableLabelDirectoryReturnsNoPath)
{
    world->bookShipment(addDoc(QStringLiteral("D1")));
    searchAndSelect(QStringLiteral("D1"));
    QTemporaryDir scratch;
    QFile plainFile(scratch.filePath(QStringLiteral("not-a-directory")));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    const QString readOnly = scratch.filePath(QStringLiteral("read-only"));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    // The owner can read and enter the directory but cannot create files in it.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    struct Case
    {
        const char* name;
        QString directory;
    };
    std::vector<Case> cases = {
        { "a file where the directory should be", plainFile.fileName() },
        { "a read-only file system", QStringLiteral("/proc/wcolvarin-labels") },
    };
    if (geteuid() != 0) // permissions do not stop root
        cases.push_back({ "a directory without write permission", readOnly });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CourierOptions options;
        options.labelDirectory = c.directory;
        // Each case needs its own courier and actions, because the label directory is fixed by the
        // options at construction.
        TfProcAwbTerti courier(options);
        ShipmentActions labelActions(*lists, world->dmCon.conKorlin, world->dmColvarin, courier);
        QString path;
        const QString message = errorOf([&] { path = labelActions.downloadLabel(); });
        // The message must begin with the full label path followed by a colon.
        EXPECT_TRUE(message.startsWith(QStringLiteral("Nu s-a putut scrie fisierul ") + courier.labelFilePath() + u':'))
            << message.toStdString();
        EXPECT_EQ(path, QString());
        EXPECT_FALSE(QFileInfo(courier.labelFilePath()).isFile());
        m_messages << message;
    }
}

} // namespace
