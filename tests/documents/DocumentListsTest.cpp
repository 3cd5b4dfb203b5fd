/*
 * Tests DocumentLists against a test database that is reset and seeded with the March documents
 * before every test. SetUp builds a TdmCon from the test cluster settings and hands its conKorlin
 * connection to DocumentLists. Every search runs as user "ion". The tests pin the literal SQL
 * text, show that the role picks document types by exact comparison and that both date bounds are
 * inclusive, and check that each document row carries one shipment. They also check that the
 * position and shipment lists follow the current document, and that a re-read keeps the current
 * rows while they still exist.
 */
#include "documents/DocumentLists.h"
#include "DocumentSeed.h"
#include "TestDb.h"
#include "core/AppError.h"
#include "db/TdmCon.h"

#include <gtest/gtest.h>

namespace {

// Reads one field from every row, in result order. An empty result gives an empty list, and
// joining that list gives "", which is how the tests express "nothing listed".
QStringList column(const PgResult& result, const char* field)
{
    QStringList values;
    for (int row = 0; row < result.rowCount(); ++row)
        values.append(result.text(row, QLatin1String(field)));
    return values;
}

// Joins without spaces, so expected strings such as "RS1,FC1" must match character for character.
// Any sorting is left to the caller.
QString joined(const QStringList& values)
{
    return values.join(QLatin1Char(','));
}

// The seeded month. RS0 and FC3 lie just outside it and appear only when the period reaches 28
// February and 1 April.
const QDate kMarch1(2025, 3, 1);
const QDate kMarch31(2025, 3, 31);

// A fresh copy of the March documents, read through the program's own business connection.
class DocumentListsTest : public ::testing::Test
{
protected:
    // The data is reset and seeded before TdmCon and DocumentLists are made. Members are destroyed
    // in reverse order, so lists goes before dmCon, whose conKorlin connection it was built on.
    void SetUp() override
    {
        db.resetAll();
        seed::march(db.business());
        dmCon = std::make_unique<TdmCon>(TestCluster::get().settings());
        lists = std::make_unique<DocumentLists>(dmCon->conKorlin);
    }

    // The default "AWB" role lists both document types, which gives "RS1,FC1,RS2,FC2" for March.
    void searchMarch(const QString& role = QStringLiteral("AWB"))
    {
        lists->search(QStringLiteral("ion"), role, kMarch1, kMarch31);
    }

    // The order is the SQL's: data_doc first, then nr_doc.
    QString documentNumbers() const { return joined(column(lists->dsRepServ(), "nr_doc")); }

    TestDb db;
    std::unique_ptr<TdmCon> dmCon;
    std::unique_ptr<DocumentLists> lists;
};

// Newlines become spaces before the comparison, so only the line breaks are free; every other
// character, including the trailing " ;", must match. The second check requires a newline right
// after "--'RepServ'". Without it the SQL line comment would also swallow the date condition and
// the order by.
TEST(DocumentListsSql, StatementsReadAsWrittenWithTheCommentEndingItsLine)
{
    QString documents = DocumentLists::dsRepServSql;
    EXPECT_EQ(
        documents.replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString(),
        "select doc.data_doc, doc.tip_doc, doc.nr_doc, doc.partener, doc.partener_punct_lucru, doc.data_anulare, "
        "doc.transport_nr, doc.data_livrare, doc.emitent, doc.magazie_sursa, doc.magazie_dest, awb_terti_fan.nr_awb as "
        "nr_awb_terti_fan, awb_terti_fan.id_order as nr_comanda_ridicare_terti_fan, awb_terti_fan.status_awb, "
        "awb_terti_fan.status_order, awb_terti_fan.data_finalizare_awb, awb_terti_fan.data_finalizare_order from doc "
        "left outer join (select distinct on (data_doc,tip_doc,nr_doc) data_doc, tip_doc, nr_doc, nr_awb, id_order, "
        "status_awb, status_order, data_finalizare_awb, data_finalizare_order from awb_terti_fan order by data_doc, "
        "tip_doc, nr_doc, data_ins_awb desc ) as awb_terti_fan on doc.data_doc = awb_terti_fan.data_doc and "
        "doc.tip_doc = awb_terti_fan.tip_doc and doc.nr_doc = awb_terti_fan.nr_doc where doc.tip_doc in (:pTipDoc1, "
        ":pTipDoc2) --'RepServ' and doc.data_doc between :pDataIncep and :pDataSf order by doc.data_doc, doc.nr_doc ;");
    EXPECT_TRUE(DocumentLists::dsRepServSql.contains(QStringLiteral("--'RepServ'\n")));

    // Positions are read for one document through its three key parameters and come ordered by
    // scv.
    QString positions = DocumentLists::dsRepServPozSql;
    EXPECT_EQ(
        positions.replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString(),
        "select data_doc, tip_doc, nr_doc, scv, articol, cant, inf_aq, data_doc_initial, nr_doc_initial, "
        "activitate, detaliu_text, cine_confirma, detaliu_articol, awb, um from doc_poz where data_doc = :data_doc "
        "and tip_doc = :tip_doc and nr_doc = :nr_doc order by scv ;");
    // The shipment query selects all columns in table order and has no order by, which is why
    // later tests sort the AWB numbers or look up a row by value.
    QString shipments = DocumentLists::dsAwbTertiFanSql;
    EXPECT_EQ(shipments.replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString(),
              "select * from awb_terti_fan where data_doc = :data_doc and tip_doc = :tip_doc and nr_doc = :nr_doc ;");
}

// An empty documents string means the search ran but listed nothing.
struct RoleCase
{
    const char* role;
    const char* documents;
};

// Lets gtest print the role text in failure output instead of the struct's raw bytes.
void PrintTo(const RoleCase& c, std::ostream* os)
{
    *os << '"' << c.role << '"';
}

class DocumentRoleTest : public DocumentListsTest, public ::testing::WithParamInterface<RoleCase>
{ };

// Any non-empty role, known or not, must search without throwing and leave the list open.
TEST_P(DocumentRoleTest, RoleChoosesTheDocumentTypes)
{
    ASSERT_NO_THROW(searchMarch(QString::fromUtf8(GetParam().role)));
    EXPECT_EQ(documentNumbers().toStdString(), GetParam().documents);
    EXPECT_TRUE(lists->isOpen());
}

// "AWB" lists both types, and "AWB FactCI" and "AWB RepServ" list one each. Lower case, a doubled
// space or a role outside these three lists nothing.
INSTANTIATE_TEST_SUITE_P(Roles, DocumentRoleTest,
                         ::testing::Values(RoleCase { "AWB", "RS1,FC1,RS2,FC2" }, RoleCase { "AWB FactCI", "FC1,FC2" },
                                           RoleCase { "AWB RepServ", "RS1,RS2" },
                                           // exact comparison: other letter case or other words list nothing
                                           RoleCase { "awb", "" }, RoleCase { "AWB repserv", "" },
                                           RoleCase { "AWB  FactCI", "" }, RoleCase { "Operator", "" }));

// An empty role throws an AppError carrying the user name in its message. The earlier result stays
// in place: same row count and same document numbers.
TEST_F(DocumentListsTest, EmptyRoleStopsWithTheMessageAndKeepsTheLists)
{
    searchMarch();
    // Copied before the failing call so the row count can be compared afterwards.
    const PgResult before = lists->dsRepServ();
    try {
        lists->search(QStringLiteral("ion"), QString(), kMarch1, kMarch31);
        // Reached only if search returned without throwing.
        FAIL() << "no message";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message().toStdString(), "Userul \"ion\" nu are configurat rolul in aplicatie, contactati KORLIN.");
    }
    EXPECT_EQ(lists->dsRepServ().rowCount(), before.rowCount());
    EXPECT_EQ(documentNumbers().toStdString(), "RS1,FC1,RS2,FC2");
}

struct PeriodCase
{
    QDate start;
    QDate end;
    const char* documents;
};

void PrintTo(const PeriodCase& c, std::ostream* os)
{
    *os << c.start.toString(Qt::ISODate).toStdString() << ".." << c.end.toString(Qt::ISODate).toStdString();
}

class DocumentPeriodTest : public DocumentListsTest, public ::testing::WithParamInterface<PeriodCase>
{ };

// The search runs with whatever start and end the case gives, even when start is after end.
TEST_P(DocumentPeriodTest, BothBoundsAreIncluded)
{
    lists->search(QStringLiteral("ion"), QStringLiteral("AWB"), GetParam().start, GetParam().end);
    EXPECT_EQ(documentNumbers().toStdString(), GetParam().documents);
}

// 2 to 30 March drops RS1, dated 1 March, and FC2, dated 31 March. Widening the period by one day
// at each end adds RS0 and FC3. Reversed bounds list nothing rather than failing.
INSTANTIATE_TEST_SUITE_P(
    Periods, DocumentPeriodTest,
    ::testing::Values(PeriodCase { kMarch1, kMarch31, "RS1,FC1,RS2,FC2" }, PeriodCase { kMarch1, kMarch1, "RS1" },
                      PeriodCase { kMarch31, kMarch31, "FC2" },
                      PeriodCase { QDate(2025, 3, 2), QDate(2025, 3, 30), "FC1,RS2" },
                      PeriodCase { QDate(2025, 2, 28), QDate(2025, 4, 1), "RS0,RS1,FC1,RS2,FC2,FC3" },
                      // start after end
                      PeriodCase { kMarch31, kMarch1, "" }));

// RS1 has three shipments, A099, A100 and A101. The distinct on subquery, ordered by data_ins_awb
// descending, keeps A101 only, so RS1 appears once with A101's columns. RS2, in row 2, has no
// shipment, so the left outer join leaves all six shipment columns null.
TEST_F(DocumentListsTest, DocumentIsListedOnceWithItsLatestShipment)
{
    searchMarch();
    const PgResult& documents = lists->dsRepServ();
    ASSERT_EQ(documents.rowCount(), 4);
    EXPECT_EQ(documents.text(0, QStringLiteral("nr_doc")), QStringLiteral("RS1"));
    EXPECT_EQ(documents.text(0, QStringLiteral("nr_awb_terti_fan")), QStringLiteral("A101"));
    EXPECT_EQ(documents.text(0, QStringLiteral("nr_comanda_ridicare_terti_fan")), QStringLiteral("5001"));
    EXPECT_EQ(documents.text(0, QStringLiteral("status_awb")), QStringLiteral("Livrat"));
    EXPECT_EQ(documents.text(0, QStringLiteral("status_order")), QStringLiteral("Finalizata"));
    EXPECT_EQ(documents.value(0, QStringLiteral("data_finalizare_awb")).toDateTime(), seed::at("2025-03-04 16:20:05"));
    EXPECT_EQ(documents.value(0, QStringLiteral("data_finalizare_order")).toDateTime(),
              seed::at("2025-03-03 11:00:00"));
    // A document without a shipment has empty shipment columns.
    for (const char* field : { "nr_awb_terti_fan", "nr_comanda_ridicare_terti_fan", "status_awb", "status_order",
                               "data_finalizare_awb", "data_finalizare_order" })
        EXPECT_TRUE(documents.isNull(2, QLatin1String(field))) << field;

    // The shipment list holds every shipment of the current document.
    EXPECT_EQ(lists->currentDocument(), 0);
    // Sorted because the shipment query has no order by.
    QStringList awbs = column(lists->dsAwbTertiFan(), "nr_awb");
    awbs.sort();
    EXPECT_EQ(joined(awbs).toStdString(), "A099,A100,A101");
    // Because the shipment query selects all columns, the first column is whatever comes first in
    // the table.
    EXPECT_EQ(lists->dsAwbTertiFan().columnName(0), QStringLiteral("data_awb"));
}

// Before any search there is no current document: row -1 and no key. After the search, row 0 is
// current and its positions are scv 1 and 2. The counters are connected only after the search, so
// the two reads each come from the switch to row 2 and the switch to row 1.
TEST_F(DocumentListsTest, DetailsFollowTheCurrentDocument)
{
    EXPECT_FALSE(lists->isOpen());
    EXPECT_EQ(lists->currentDocument(), -1);
    EXPECT_FALSE(lists->currentDocumentKey().has_value());
    searchMarch();
    EXPECT_EQ(joined(column(lists->dsRepServPoz(), "scv")).toStdString(), "1,2");
    EXPECT_EQ(lists->dsRepServPoz().text(1, QStringLiteral("inf_aq")), QStringLiteral("Nu porneste"));

    int positionsRead = 0, shipmentsRead = 0;
    QObject::connect(lists.get(), &DocumentLists::positionsChanged, [&] { ++positionsRead; });
    QObject::connect(lists.get(), &DocumentLists::shipmentsChanged, [&] { ++shipmentsRead; });
    lists->setCurrentDocument(2);
    EXPECT_EQ(lists->currentDocumentKey(),
              (DocumentKey { QDate(2025, 3, 10), QStringLiteral("RepServ"), QStringLiteral("RS2") }));
    EXPECT_EQ(joined(column(lists->dsRepServPoz(), "articol")).toStdString(), "Telefon mobil");
    // RS2 has no shipment, so there is no current shipment and shipment() returns an invalid
    // QVariant.
    EXPECT_EQ(lists->dsAwbTertiFan().rowCount(), 0);
    EXPECT_EQ(lists->currentShipment(), -1);
    EXPECT_FALSE(lists->shipment(QStringLiteral("nr_awb")).isValid());

    lists->setCurrentDocument(1);
    EXPECT_EQ(lists->shipment(QStringLiteral("nr_awb")).toString(), QStringLiteral("B200"));
    EXPECT_EQ(lists->document(QStringLiteral("partener")).toString(), QStringLiteral("Beta Comert SA"));
    EXPECT_EQ(positionsRead, 2);
    EXPECT_EQ(shipmentsRead, 2);
    // The same document again, or a row that does not exist, reads nothing.
    lists->setCurrentDocument(1);
    // Row 9 is past the four rows, and, like re-selecting row 1, it triggers no read.
    lists->setCurrentDocument(9);
    EXPECT_EQ(positionsRead, 2);
}

// FC0 is dated 1 March like RS1, and "FC0" sorts before "RS1", so RS1 moves to row 1 yet stays
// current. The new shipment A102 becomes the one shown on RS1's row, and the shipment list grows
// to four while A100 stays current.
TEST_F(DocumentListsTest, ReReadKeepsTheCurrentDocumentAndShipmentWhileListed)
{
    searchMarch();
    lists->setCurrentDocument(0);
    // Looked up by value because the shipment rows come in no fixed order.
    const int a100 = int(column(lists->dsAwbTertiFan(), "nr_awb").indexOf(QStringLiteral("A100")));
    lists->setCurrentShipment(a100);

    // A new earlier document and a new shipment move the rows; the current ones stay current.
    seed::document(db.business(), QDate(2025, 3, 1), QStringLiteral("FactCI"), QStringLiteral("FC0"),
                   QStringLiteral("Nou SRL"));
    seed::shipment(db.business(), kMarch1, QStringLiteral("RepServ"), QStringLiteral("RS1"),
                   { QStringLiteral("A102"), seed::at("2025-03-06 08:00:00"), {}, {}, {}, {}, {}, {} });
    lists->refreshDocuments();
    EXPECT_EQ(documentNumbers().toStdString(), "FC0,RS1,FC1,RS2,FC2");
    EXPECT_EQ(lists->currentDocument(), 1);
    EXPECT_EQ(lists->dsRepServ().text(1, QStringLiteral("nr_awb_terti_fan")), QStringLiteral("A102"));
    EXPECT_EQ(lists->dsAwbTertiFan().rowCount(), 4);
    EXPECT_EQ(lists->shipment(QStringLiteral("nr_awb")).toString(), QStringLiteral("A100"));

    db.business().exec(QStringLiteral("update awb_terti_fan set status_awb = 'Retur' where nr_awb = 'A100'"));
    // A re-read also refreshes the field values of the current shipment, not just its position in
    // the list.
    lists->refreshShipments();
    EXPECT_EQ(lists->shipment(QStringLiteral("status_awb")).toString(), QStringLiteral("Retur"));

    // A shipment or document that is gone gives way to the first row.
    db.business().exec(QStringLiteral("delete from awb_terti_fan where nr_awb = 'A100'"));
    // A100 is gone, so the current shipment falls back to row 0; deleting RS1 does the same for
    // the document.
    lists->refreshShipments();
    EXPECT_EQ(lists->currentShipment(), 0);
    db.business().exec(QStringLiteral("delete from doc where nr_doc = 'RS1'"));
    lists->refreshDocuments();
    EXPECT_EQ(lists->currentDocument(), 0);
    EXPECT_EQ(lists->document(QStringLiteral("nr_doc")).toString(), QStringLiteral("FC0"));
}

// Before any search the three refresh calls read nothing. The lists stay closed and document()
// gives an invalid value.
TEST_F(DocumentListsTest, ClosedListsAreNotReRead)
{
    lists->refreshDocuments();
    lists->refreshPositions();
    lists->refreshShipments();
    EXPECT_FALSE(lists->isOpen());
    EXPECT_FALSE(lists->isShipmentListOpen());
    EXPECT_FALSE(lists->hasDocuments());
    EXPECT_FALSE(lists->document(QStringLiteral("nr_doc")).isValid());
}

// The first search lists only FC1 and FC2. With doc_poz renamed away, the second search reads the
// documents and then fails on the positions and throws. The document list keeps the four rows that
// second search had already read.
TEST_F(DocumentListsTest, FailedDetailReadEndsTheSearchAndKeepsWhatWasRead)
{
    searchMarch(QStringLiteral("AWB FactCI"));
    db.business().exec(QStringLiteral("alter table doc_poz rename to doc_poz_ascuns"));
    EXPECT_THROW(searchMarch(QStringLiteral("AWB")), AppError);
    // Undone right after the throw. EXPECT_THROW does not abort the test, so this line always
    // runs.
    db.business().exec(QStringLiteral("alter table doc_poz_ascuns rename to doc_poz"));
    EXPECT_EQ(documentNumbers().toStdString(), "RS1,FC1,RS2,FC2");
}

} // namespace
