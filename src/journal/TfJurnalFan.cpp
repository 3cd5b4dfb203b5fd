/*
 * Window in which the operator picks a day and views that day's courier journal. Cauta calls
 * read(), which starts a QThread that flushes the FanJournal, reads the file with JournalDay and
 * builds the grid rows into a Reading. The thread's finished signal runs showRead() on the
 * window's thread, which takes the Reading, fills the grid and notes a missing file or damaged
 * lines. The request and answer buttons, and row activation, find the current row's JSON line
 * through the "linie" value and pass its text to the JSON viewer. Only one read runs at a time.
 */
#include "TfJurnalFan.h"

#include "FanJournal.h"
#include "app/Messages.h"
#include "core/AppError.h"
#include "documents/TfJsonPretty.h"
#include "widgets/DataGrid.h"
#include "widgets/ScreenFit.h"
#include "widgets/WindowHeading.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QThread>
#include <QVBoxLayout>

// Shown when there is no current row or the row does not map to a read line.
const QString TfJurnalFan::noLinesMessage = QStringLiteral("Nu aveti inregistrari, apasati butonul \"Cauta\"");

// One day being read: filled on the reading thread, shown on the window's once the thread has finished.
struct TfJurnalFan::Reading
{
    QDate date;
    JournalDay day;
    PgResult rows;
    QString failure;
    // Owned by the reading, so the QThread is deleted together with it, after showRead has waited
    // for it.
    std::unique_ptr<QThread> thread;
};

TfJurnalFan::TfJurnalFan(FanJournal& journal, TfJsonPretty& jsonPretty, Messages& messages, QWidget* parent)
    : BuiltAtFirstShow(parent, Qt::Window)
    , m_journal(journal)
    , m_jsonPretty(jsonPretty)
    , m_messages(messages)
{
    setObjectName(QStringLiteral("fJurnalFan"));
    setWindowTitle(QStringLiteral("fJurnalFan"));
    resize(1100, 600);
    fitToScreen(this);
}

TfJurnalFan::~TfJurnalFan()
{
    // The thread writes into the reading, which goes with the window.
    if (m_reading)
        m_reading->thread->wait();
}

GridColumns TfJurnalFan::columns()
{
    GridColumns out;
    // "linie" has no visible column; it stays in the result as the key field that currentLine()
    // reads.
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

    cxGridJurnal = new DataGrid(m_gridStyle, this);
    cxGridJurnal->setObjectName(QStringLiteral("cxGridJurnal"));
    cxGridJurnal->setColumns(columns());
    // Rows are identified by their index into m_day.lines.
    cxGridJurnal->setKeyFields({ QStringLiteral("linie") });
    cxGridJurnal->setFilterRowVisible(true);
    layout->addWidget(cxGridJurnal, 1);

    LabelLiniiJurnal = new QLabel(this);
    LabelLiniiJurnal->setObjectName(QStringLiteral("LabelLiniiJurnal"));
    layout->addWidget(LabelLiniiJurnal);

    connect(ButtonCautaJurnal, &QPushButton::clicked, this, &TfJurnalFan::ButtonCautaJurnalClick);
    connect(ButtonCerereJurnal, &QPushButton::clicked, this, &TfJurnalFan::ButtonCerereJurnalClick);
    connect(ButtonRaspunsJurnal, &QPushButton::clicked, this, &TfJurnalFan::ButtonRaspunsJurnalClick);
    // Activating a row shows the answer, just as the answer button does.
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
    // The error is shown to the operator by runGuarded in ButtonCautaJurnalClick.
    if (!date.isValid())
        throw AppError(QStringLiteral("Alegeti ziua jurnalului"));
    // A click while a read is running is ignored; the button is also disabled until showRead runs.
    if (m_reading)
        return;
    auto reading = std::make_unique<Reading>();
    reading->date = date;
    // Raw pointers are captured because m_reading keeps the Reading alive until showRead or the
    // destructor has waited for the thread.
    Reading* target = reading.get();
    FanJournal* journal = &m_journal;
    reading->thread.reset(QThread::create([target, journal] {
        try {
            // Today's lines may still be on their way to the file.
            journal->flush();
            target->day = JournalDay::read(journal->filePath(target->date));
            target->rows = target->day.rows();
        } catch (const std::exception& e) {
            // Only std::exception is caught; the message is shown later, on the window's thread.
            target->failure = messageOf(e);
        }
    }));
    // With this window as context, finished is delivered on the window's thread, so showRead
    // touches widgets only there.
    connect(reading->thread.get(), &QThread::finished, this, [this] { showRead(); });
    m_reading = std::move(reading);
    ButtonCautaJurnal->setEnabled(false);
    LabelLiniiJurnal->setText(
        QStringLiteral("Se citeste jurnalul zilei %1 ...").arg(date.toString(QStringLiteral("yyyy-MM-dd"))));
    // Started only after m_reading and the button state are set, so showRead finds them in place.
    m_reading->thread->start();
}

void TfJurnalFan::showRead()
{
    // Moving the reading out clears m_reading, which allows the next read; waiting ensures the
    // thread has fully ended before its QThread is deleted.
    const std::unique_ptr<Reading> done = std::move(m_reading);
    done->thread->wait();
    ButtonCautaJurnal->setEnabled(true);
    // After a failure the grid keeps the previous day's rows.
    if (!done->failure.isEmpty()) {
        LabelLiniiJurnal->clear();
        m_messages.error(this, done->failure);
        return;
    }
    m_day = std::move(done->day);
    // From now on showEvent no longer resets the date to today.
    m_read = true;
    cxGridJurnal->setResult(done->rows, -1);
    QStringList notes;
    if (!m_day.found)
        notes << QStringLiteral("Nu exista jurnal pentru ziua %1.")
                     .arg(done->date.toString(QStringLiteral("yyyy-MM-dd")));
    if (m_day.damaged > 0)
        notes << damagedLinesText(m_day.damaged);
    LabelLiniiJurnal->setText(notes.join(QLatin1Char(' ')));
    Q_EMIT dayShown();
}

const QJsonObject& TfJurnalFan::currentLine() const
{
    // The grid shows no "linie": the line is looked up in the result behind the current row.
    const int row = cxGridJurnal->currentRow();
    const PgResult& result = cxGridJurnal->result();
    const std::optional<qint64> index = row >= 0 && row < result.rowCount()
        ? result.toInt(row, result.requireColumn(QStringLiteral("linie")))
        : std::nullopt;
    // Throws when the row cannot be mapped; the reference stays valid only until the next showRead
    // replaces m_day.
    if (!index || *index < 0 || *index >= static_cast<qint64>(m_day.lines.size()))
        throw AppError(noLinesMessage);
    return m_day.lines[static_cast<std::size_t>(*index)];
}

void TfJurnalFan::ButtonCautaJurnalClick()
{
    ensureBuilt();
    // runGuarded shows any AppError thrown by read, such as an invalid date.
    runGuarded(m_messages, this, [this] { read(cxDateJurnal->date()); });
}

namespace {

QString viewerLabel(const QString& what, const QJsonObject& line)
{
    // For example "Raspuns POST /x 10:15:02".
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
