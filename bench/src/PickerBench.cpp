#include "BarePg.h"
#include "BenchEnv.h"
#include "FilterKeystrokes.h"
#include "Measurements.h"
#include "ProgramWorld.h"
#include "Timing.h"

#include "db/TdmCon.h"
#include "pickup/FanLocalities.h"
#include "pickup/LocalityCheck.h"
#include "pickup/TfLocalitatiFanCourier.h"
#include "widgets/DataGrid.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <memory>

namespace {

// The least a Qt program shows a read list with: libpq's result behind a table model that converts a value when
// its cell is drawn.
class PlainResultModel : public QAbstractTableModel
{
public:
    PlainResultModel(PgResultPtr result, QObject* parent)
        : QAbstractTableModel(parent)
        , m_result(std::move(result))
    { }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : PQntuples(m_result.get());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : PQnfields(m_result.get());
    }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override
    {
        if (role != Qt::DisplayRole || PQgetisnull(m_result.get(), index.row(), index.column()))
            return {};
        return QString::fromUtf8(PQgetvalue(m_result.get(), index.row(), index.column()),
                                 PQgetlength(m_result.get(), index.row(), index.column()));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Vertical)
            return section + 1;
        return QString::fromUtf8(PQfname(m_result.get(), section));
    }

private:
    PgResultPtr m_result;
};

// Row 3c: the pickup form's check of one side's pair with its five nearest rows, against one plain pass over the
// folded list computing the same distances.
long long runLocalityCheck(ProgramWorld& world)
{
    const PgResult result = world.dmCon.conKorlinGen.exec(LocalityList::listSql);
    std::unique_ptr<LocalityList> list;
    const Sample folding = measure([&] { list = std::make_unique<LocalityList>(LocalityList::fromResult(result)); });
    // Not in the list: a letter too many, a wrong county, a misspelling, and a name nowhere near any.
    const std::vector<FanLocality> typed = {
        { QStringLiteral("Pascanii"), QStringLiteral("Iasi") },
        { QStringLiteral("Piatra Neamt"), QStringLiteral("Iasi") },
        { QStringLiteral("Sibu"), QStringLiteral("Sibiu") },
        { QStringLiteral("Qwxyzkvj Plmbrt"), QStringLiteral("Atlantida") },
    };
    std::size_t next = 0, nextLimit = 0;
    long long checksum = 0;
    std::size_t offered = 0;
    const auto check = [&] {
        const FanLocality& pair = typed[next++ % typed.size()];
        return measure([&] {
            const LocalityVerdict verdict = checkLocality(*list, pair);
            offered = verdict.suggestions.size();
            checksum += static_cast<long long>(offered);
        });
    };
    const auto plainPass = [&] {
        const FanLocality& pair = typed[nextLimit++ % typed.size()];
        return measure([&] {
            const QString name = foldLocalityName(pair.localitate);
            for (int i = 0; i < list->size(); ++i) {
                const QString& row = list->foldedRow(i).localitate;
                checksum += row.startsWith(name) ? 0 : localityDistance(name, row, 1 << 20);
            }
        });
    };
    const Paired paired = alternate(8, rounds(200), check, plainPass);
    const double program = paired.program.medianWall(), limit = paired.limit.medianWall();
    report::row("3c",
                "Check of one side's locality and county against the " + std::to_string(list->size())
                    + " localities, with the five nearest offered",
                formatMs(program), formatMs(limit), formatRatio(program / limit), "<= 5 ms", program <= 5);
    report::cpu("3c", "Locality check with five suggestions", paired);
    report::note("Locality check: four pairs not in the list, in turn (\"Pascanii\" in Iasi, \"Piatra Neamt\" in Iasi, "
                 "\"Sibu\" in Sibiu, a name nowhere near); the limit is one plain pass over the folded list computing "
                 "the distance to every row, without choosing or sorting. Folding the list for the checks, once per "
                 "run at the first check, took "
                 + formatMs(folding.wallMs) + "; the slowest check took " + formatMs(paired.program.maxWall())
                 + "; each check offered " + std::to_string(offered) + " rows.");
    return checksum;
}

} // namespace

int runPicker(const BenchEnv& env)
{
    // The program's reference connection prefers SSL; the limit connects the same way.
    BarePg pg(env.conninfo(env.referenceDb, "prefer"));
    ProgramWorld world(env);
    world.dmCon.conKorlinGen.connect();

    const std::string sql = LocalityList::listSql.toStdString();
    long long checksum = 0;
    // The limit: libpq reads the list and a bare QTableView, made for the purpose as the picker is, shows it in a
    // window of the picker's size for the first time (first show, layout and paint).
    QSize windowSize;
    {
        FanLocalities localities(world.dmCon.conKorlinGen);
        TfLocalitatiFanCourier picker(world.dmCon, localities, world.messages);
        picker.show();
        settle();
        windowSize = picker.size();
    }
    int limitRows = 0;
    Series reading;
    auto limit = [&] {
        std::unique_ptr<QTableView> view;
        const Sample sample = measure([&] {
            PgResultPtr result(nullptr, PQclear);
            reading.add(measure([&] { result = pg.exec(sql); }));
            checksum += PQntuples(result.get());
            view = std::make_unique<QTableView>();
            view->setModel(new PlainResultModel(std::move(result), view.get()));
            view->resize(windowSize);
            view->show();
            settle();
        });
        limitRows = view->model()->rowCount();
        return sample;
    };

    // Each opening is the first of a new picker, as at the first use in a run, from its construction to its list
    // shown (where the window builds its widgets, at construction or at the first show, does not move the figure);
    // the connection is already open. Opening one on a database without localities tells the window's own cost
    // from the list's.
    DeploymentSettings emptySettings = benchSettings(env);
    emptySettings.referenceDatabase = QString::fromStdString(env.emptyReferenceDb);
    TdmCon emptyCon(emptySettings);
    emptyCon.conKorlinGen.connect();
    int rows = 0, emptyRows = 0;
    auto openOn = [&](TdmCon& dmCon, int& shown) {
        std::unique_ptr<FanLocalities> localities;
        std::unique_ptr<TfLocalitatiFanCourier> picker;
        const Sample sample = measure([&] {
            localities = std::make_unique<FanLocalities>(dmCon.conKorlinGen);
            picker = std::make_unique<TfLocalitatiFanCourier>(dmCon, *localities, world.messages);
            picker->show();
            settle();
        });
        shown = picker->grid()->visibleRowCount();
        picker->hide();
        return sample;
    };
    Series empty;
    auto open = [&] {
        empty.add(openOn(emptyCon, emptyRows));
        return openOn(world.dmCon, rows);
    };
    const Paired paired = alternate(2, rounds(25), open, [&] { return measure(limit); });
    if (rows != 13813 || emptyRows != 0 || limitRows != 13813)
        report::note("Picker: the lists showed " + std::to_string(rows) + ", " + std::to_string(emptyRows) + " and "
                     + std::to_string(limitRows) + " localities, not 13813, 0 and 13813.");
    const double ratio = paired.program.medianWall() / paired.limit.medianWall();
    report::row("3a", "First opening of the locality picker (" + std::to_string(rows) + " localities), list shown",
                formatMs(paired.program.medianWall()), formatMs(paired.limit.medianWall()), formatRatio(ratio),
                "<= 1.2x", ratio <= 1.2);
    report::cpu("3a", "First opening of the locality picker", paired);

    FanLocalities localities(world.dmCon.conKorlinGen);
    TfLocalitatiFanCourier picker(world.dmCon, localities, world.messages);
    picker.show();
    settle();
    const QString word = QStringLiteral("sibiu");
    const FilterTiming timing = timeFilterKeystrokes(*picker.grid(), QStringLiteral("localitate"), word, 8);
    const double program = timing.paired.program.medianWall(), loop = timing.paired.limit.medianWall();
    report::row("3b", "One keystroke in the picker's \"localitate\" filter cell until the view is repainted",
                formatMs(program), formatMs(loop), formatRatio(program / loop), "<= 10 ms", program <= 10);
    report::cpu("3b", "Filter keystroke, locality picker", timing.paired);
    const double listPart = paired.program.medianWall() - empty.medianWall();
    report::note("Picker: each opening is a new picker made and shown on an open connection; the limit is libpq "
                 "running the same statement and a bare QTableView over a plain model of the result, made and shown "
                 "in a window of the same size; libpq's reading alone took "
                 + formatMs(reading.medianWall()) + ". Opening a picker whose list is empty took "
                 + formatMs(empty.medianWall()) + " (CPU " + formatMs(empty.medianCpu())
                 + "): the window's own making, first layout and paint; the list's share of an opening is thus "
                 + formatMs(listPart) + ", " + formatRatio(listPart / paired.limit.medianWall())
                 + " of the limit. Filter keystrokes: \"" + word.toStdString() + "\" typed and erased eight times. "
                 + focusText(timing) + "; the first keystroke took " + formatMs(timing.first.wallMs)
                 + ", the slowest later one " + formatMs(timing.paired.program.maxWall()) + ".");
    report::progress("limit checksum " + std::to_string(checksum + runLocalityCheck(world)));
    return 0;
}
