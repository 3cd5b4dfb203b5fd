#include "TfJurnalFan.h"

#include "FanJournal.h"
#include "app/Messages.h"
#include "core/AppError.h"
#include "db/TdmCon.h"
#include "documents/TfJsonPretty.h"
#include "widgets/DataGrid.h"
#include "widgets/ScreenFit.h"
#include "widgets/WindowHeading.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

const QString TfJurnalFan::noLinesMessage = QStringLiteral("Nu aveti inregistrari, apasati butonul \"Cauta\"");

namespace {

// The grid takes a result: the day's lines travel to the server as one JSON parameter and come back as rows.
const QString dsJurnalSql = QStringLiteral(
    "select * from json_to_recordset(cast(:pLinii as json)) as f(linie integer, ora text, operatie text, "
    "metoda text, cale text, status text, durata_ms bigint, tip_doc text, nr_doc text, data_doc date, "
    "operator text) order by linie ;");

QJsonValue textOrNull(const QJsonObject& line, const QString& name)
{
    const QString text = line.value(name).toString();
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

} // namespace

TfJurnalFan::TfJurnalFan(TdmCon& dmCon, FanJournal& journal, TfJsonPretty& jsonPretty, Messages& messages,
                         QWidget* parent)
    : BuiltAtFirstShow(parent, Qt::Window)
    , m_dmCon(dmCon)
    , m_journal(journal)
    , m_jsonPretty(jsonPretty)
    , m_messages(messages)
{
    setObjectName(QStringLiteral("fJurnalFan"));
    setWindowTitle(QStringLiteral("fJurnalFan"));
    resize(1100, 600);
    fitToScreen(this);
}

GridColumns TfJurnalFan::columns()
{
    GridColumns out;
    for (const char* field :
         { "ora", "operatie", "metoda", "cale", "status", "durata_ms", "tip_doc", "nr_doc", "data_doc", "operator" })
        out.append(GridColumn { QLatin1String(field), QString(), QString() });
    return out;
}

QString TfJurnalFan::damagedLinesText(int damaged)
{
    return damaged == 1
        ? QStringLiteral("O linie a jurnalului nu a putut fi citita si nu este aratata.")
        : QStringLiteral("%1 linii ale jurnalului nu au putut fi citite si nu sunt aratate.").arg(damaged);
}

void TfJurnalFan::build()
{
    auto* layout = new QVBoxLayout(this);

    Label1 = makeWindowHeading(QStringLiteral("Jurnal FanCourier"), this);
    layout->addWidget(Label1);

    auto* top = new QHBoxLayout;
    cxDateJurnal = new QDateEdit(QDate::currentDate(), this);
    cxDateJurnal->setObjectName(QStringLiteral("cxDateJurnal"));
    cxDateJurnal->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    cxDateJurnal->setCalendarPopup(true);
    cxDateJurnal->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 48);
    ButtonCautaJurnal = new QPushButton(QStringLiteral("Cauta"), this);
    ButtonCautaJurnal->setObjectName(QStringLiteral("ButtonCautaJurnal"));
    ButtonCautaJurnal->setDefault(true);
    ButtonCerereJurnal = new QPushButton(QStringLiteral("Vezi cererea"), this);
    ButtonCerereJurnal->setObjectName(QStringLiteral("ButtonCerereJurnal"));
    ButtonRaspunsJurnal = new QPushButton(QStringLiteral("Vezi raspunsul"), this);
    ButtonRaspunsJurnal->setObjectName(QStringLiteral("ButtonRaspunsJurnal"));
    top->addWidget(cxDateJurnal);
    top->addWidget(ButtonCautaJurnal);
    top->addStretch(1);
    top->addWidget(ButtonCerereJurnal);
    top->addWidget(ButtonRaspunsJurnal);
    layout->addLayout(top);

    cxGridJurnal = new DataGrid(m_dmCon.GridTableViewStyleSheetDevExpress, this);
    cxGridJurnal->setObjectName(QStringLiteral("cxGridJurnal"));
    cxGridJurnal->setColumns(columns());
    cxGridJurnal->setKeyFields({ QStringLiteral("linie") });
    cxGridJurnal->setFilterRowVisible(true);
    layout->addWidget(cxGridJurnal, 1);

    LabelLiniiJurnal = new QLabel(this);
    LabelLiniiJurnal->setObjectName(QStringLiteral("LabelLiniiJurnal"));
    layout->addWidget(LabelLiniiJurnal);

    connect(ButtonCautaJurnal, &QPushButton::clicked, this, &TfJurnalFan::ButtonCautaJurnalClick);
    connect(ButtonCerereJurnal, &QPushButton::clicked, this, &TfJurnalFan::ButtonCerereJurnalClick);
    connect(ButtonRaspunsJurnal, &QPushButton::clicked, this, &TfJurnalFan::ButtonRaspunsJurnalClick);
    connect(cxGridJurnal, &DataGrid::rowActivated, this, &TfJurnalFan::ButtonRaspunsJurnalClick);
}

void TfJurnalFan::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Until a day is read the editor offers today, also when the program ran past midnight.
    if (!event->spontaneous() && !m_read)
        cxDateJurnal->setDate(QDate::currentDate());
}

void TfJurnalFan::read(const QDate& date)
{
    if (!date.isValid())
        throw AppError(QStringLiteral("Alegeti ziua jurnalului"));
    // Today's lines may still be on their way to the file.
    m_journal.flush();
    JournalDay day = JournalDay::read(m_journal.filePath(date));

    QJsonArray rows;
    for (std::size_t i = 0; i < day.lines.size(); ++i) {
        const QJsonObject& line = day.lines[i];
        rows.append(QJsonObject {
            { QStringLiteral("linie"), static_cast<qint64>(i) },
            { QStringLiteral("ora"), JournalDay::timeOfDay(line) },
            { QStringLiteral("operatie"), line.value(QStringLiteral("operatie")) },
            { QStringLiteral("metoda"), line.value(QStringLiteral("metoda")) },
            { QStringLiteral("cale"), line.value(QStringLiteral("cale")) },
            { QStringLiteral("status"), JournalDay::status(line) },
            { QStringLiteral("durata_ms"), line.value(QStringLiteral("durata_ms")) },
            { QStringLiteral("tip_doc"), textOrNull(line, QStringLiteral("tip_doc")) },
            { QStringLiteral("nr_doc"), textOrNull(line, QStringLiteral("nr_doc")) },
            // Anything but a date leaves the cell empty rather than failing the whole day.
            { QStringLiteral("data_doc"),
              QDate::fromString(line.value(QStringLiteral("data_doc")).toString(), QStringLiteral("yyyy-MM-dd"))
                      .isValid()
                  ? line.value(QStringLiteral("data_doc"))
                  : QJsonValue() },
            { QStringLiteral("operator"), textOrNull(line, QStringLiteral("operator")) },
        });
    }
    const PgResult result = m_dmCon.conKorlin.exec(
        dsJurnalSql,
        { { QStringLiteral("pLinii"), QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)) } });

    m_day = std::move(day);
    m_read = true;
    cxGridJurnal->setResult(result, -1);
    QStringList notes;
    if (!m_day.found)
        notes << QStringLiteral("Nu exista jurnal pentru ziua %1.").arg(date.toString(QStringLiteral("yyyy-MM-dd")));
    if (m_day.damaged > 0)
        notes << damagedLinesText(m_day.damaged);
    LabelLiniiJurnal->setText(notes.join(QLatin1Char(' ')));
}

const QJsonObject& TfJurnalFan::currentLine() const
{
    // The grid shows no "linie": the line is looked up in the result behind the current row.
    const int row = cxGridJurnal->currentRow();
    const PgResult& result = cxGridJurnal->result();
    const std::optional<qint64> index = row >= 0 && row < result.rowCount()
        ? result.toInt(row, result.requireColumn(QStringLiteral("linie")))
        : std::nullopt;
    if (!index || *index < 0 || *index >= static_cast<qint64>(m_day.lines.size()))
        throw AppError(noLinesMessage);
    return m_day.lines[static_cast<std::size_t>(*index)];
}

void TfJurnalFan::ButtonCautaJurnalClick()
{
    ensureBuilt();
    runGuarded(m_messages, this, [this] { read(cxDateJurnal->date()); });
}

namespace {

QString viewerLabel(const QString& what, const QJsonObject& line)
{
    return what + QLatin1Char(' ') + line.value(QStringLiteral("metoda")).toString() + QLatin1Char(' ')
        + line.value(QStringLiteral("cale")).toString() + QLatin1Char(' ') + JournalDay::timeOfDay(line);
}

} // namespace

void TfJurnalFan::ButtonCerereJurnalClick()
{
    ensureBuilt();
    runGuarded(m_messages, this, [this] {
        const QJsonObject& line = currentLine();
        m_jsonPretty.showJson(viewerLabel(QStringLiteral("Cerere"), line), JournalDay::request(line));
    });
}

void TfJurnalFan::ButtonRaspunsJurnalClick()
{
    ensureBuilt();
    runGuarded(m_messages, this, [this] {
        const QJsonObject& line = currentLine();
        m_jsonPretty.showJson(viewerLabel(QStringLiteral("Raspuns"), line), JournalDay::answer(line));
    });
}
