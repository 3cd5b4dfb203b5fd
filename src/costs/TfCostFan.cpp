/*
 * Shows what the courier billed in one month, in three views: a grid of AWBs, a grid of partners
 * and a bar chart of lei by day. The widgets are created in build(), after construction, while the
 * figures live in the FanMonthCosts member. The search button runs m_costs.search for the chosen
 * month under a progress dialog. showList then copies the results, the summary and the daily lei
 * cents into the widgets. Activating an AWB row emits documentRequested with that row's document
 * key, or raises AppError when the AWB has no document.
 */
#include "TfCostFan.h"

#include "MonthProgress.h"
#include "app/Messages.h"
#include "core/AppError.h"
#include "db/TdmCon.h"
#include "widgets/DataGrid.h"
#include "widgets/ScreenFit.h"
#include "widgets/WindowHeading.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

// Only the cost source and the window settings are set up here; every child widget is created
// later by build(), so the widget pointers stay null until then.
TfCostFan::TfCostFan(TdmCon& dmCon, const TdmColvarin& dmColvarin, TfProcAwbTerti& procAwbTerti, Messages& messages,
                     QWidget* parent)
    : BuiltAtFirstShow(parent, Qt::Window)
    , m_dmCon(dmCon)
    , m_messages(messages)
    , m_costs(dmCon.conKorlin, dmColvarin, procAwbTerti)
{
    setObjectName(QStringLiteral("fCostFan"));
    setWindowTitle(QStringLiteral("fCostFan"));
    resize(1180, 640);
    fitToScreen(this);
}

// Static, so the column list can be read without building a window; each column names only a
// field, in display order, and leaves the other two strings empty.
GridColumns TfCostFan::columns()
{
    const auto column = [](const char* field) {
        return GridColumn { QLatin1String(field), QString(), QString() };
    };
    return { column("data_fan"), column("nr_awb"), column("tip_doc"), column("nr_doc"),
             column("partener"), column("cost"),   column("stare") };
}

GridColumns TfCostFan::partnerColumns()
{
    const auto column = [](const char* field) {
        return GridColumn { QLatin1String(field), QString(), QString() };
    };
    return { column("partener"), column("awb_uri"), column("cost") };
}

void TfCostFan::build()
{
    auto* layout = new QVBoxLayout(this);

    Label1 = makeWindowHeading(QStringLiteral("Costuri FanCourier"), this);
    layout->addWidget(Label1);

    auto* top = new QHBoxLayout;
    cxDateLunaCost = new QDateEdit(QDate::currentDate(), this);
    cxDateLunaCost->setObjectName(QStringLiteral("cxDateLunaCost"));
    cxDateLunaCost->setDisplayFormat(QStringLiteral("yyyy-MM"));
    cxDateLunaCost->setCalendarPopup(true);
    // The width is that of "0000-00" in the current font, which is the seven characters of the
    // yyyy-MM format, plus 48 pixels for the frame and the calendar button.
    cxDateLunaCost->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000-00")) + 48);
    ButtonCautaCost = new QPushButton(QStringLiteral("Cauta"), this);
    ButtonCautaCost->setObjectName(QStringLiteral("ButtonCautaCost"));
    // As the default button, it also runs the search when the operator presses Enter in the
    // window.
    ButtonCautaCost->setDefault(true);
    LabelTotalCost = new QLabel(this);
    LabelTotalCost->setObjectName(QStringLiteral("LabelTotalCost"));
    LabelTotalCost->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LabelTotalCost->setWordWrap(true);
    top->addWidget(cxDateLunaCost);
    top->addWidget(ButtonCautaCost);
    top->addSpacing(12);
    // Stretch 1 gives the label all the width left over; with word wrap on, a long multi-currency
    // summary breaks onto a new line instead of widening the window.
    top->addWidget(LabelTotalCost, 1);
    layout->addLayout(top);

    // The AWBs are what the operator reads and filters; the partners and the days summarise them beside and below.
    auto* vertical = new QSplitter(Qt::Vertical, this);
    // The panes cannot be dragged down to nothing, so none of the three views can disappear.
    vertical->setChildrenCollapsible(false);
    auto* grids = new QSplitter(Qt::Horizontal, vertical);
    grids->setChildrenCollapsible(false);
    cxGridCost = new DataGrid(m_dmCon.GridTableViewStyleSheetDevExpress, grids);
    cxGridCost->setObjectName(QStringLiteral("cxGridCost"));
    cxGridCost->setColumns(columns());
    cxGridCost->setKeyFields({ QStringLiteral("nr_awb") });
    cxGridCostParteneri = new DataGrid(m_dmCon.GridTableViewStyleSheetDevExpress, grids);
    cxGridCostParteneri->setObjectName(QStringLiteral("cxGridCostParteneri"));
    cxGridCostParteneri->setColumns(partnerColumns());
    cxGridCostParteneri->setKeyFields({ QStringLiteral("partener") });
    grids->addWidget(cxGridCost);
    grids->addWidget(cxGridCostParteneri);
    // The AWB grid and the partner grid share the width 3 to 2; the grids and the chart below them
    // share the height in the same ratio.
    grids->setStretchFactor(0, 3);
    grids->setStretchFactor(1, 2);
    vertical->addWidget(grids);
    // The chart is built here, before the check below, because showList writes into m_dayBars and
    // both axes.
    vertical->addWidget(buildChart());
    vertical->setStretchFactor(0, 3);
    vertical->setStretchFactor(1, 2);
    layout->addWidget(vertical, 1);

    connect(ButtonCautaCost, &QPushButton::clicked, this, &TfCostFan::ButtonCautaCostClick);
    connect(cxGridCost, &DataGrid::rowActivated, this, &TfCostFan::cxGridCostRowActivated);
    // A list may already exist when the window is built, for example after a search run through a
    // public method before the first show; it is shown at once.
    if (m_costs.hasList())
        showList();
}

// Creates the chart's series and axes, and keeps pointers to the bar set and the two axes so that
// showList can refill them.
QWidget* TfCostFan::buildChart()
{
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(4, 4, 4, 4));
    auto* series = new QBarSeries(chart);
    m_dayBars = new QBarSet(QStringLiteral("lei"), series);
    series->append(m_dayBars);
    chart->addSeries(series);
    m_dayAxis = new QBarCategoryAxis(chart);
    m_dayAxis->setTitleText(QStringLiteral("ziua"));
    m_leiAxis = new QValueAxis(chart);
    m_leiAxis->setTitleText(QStringLiteral("lei"));
    m_leiAxis->setLabelFormat(QStringLiteral("%.0f"));
    // A range of 0 to 1 gives the empty chart a usable axis until the first list arrives.
    m_leiAxis->setRange(0, 1);
    chart->addAxis(m_dayAxis, Qt::AlignBottom);
    chart->addAxis(m_leiAxis, Qt::AlignLeft);
    series->attachAxis(m_dayAxis);
    series->attachAxis(m_leiAxis);

    // The view takes ownership of the chart, which in turn owns the series and the axes.
    chartCostZile = new QChartView(chart, this);
    chartCostZile->setObjectName(QStringLiteral("chartCostZile"));
    chartCostZile->setRenderHint(QPainter::Antialiasing);
    chartCostZile->setMinimumHeight(160);
    return chartCostZile;
}

void TfCostFan::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Until a month is listed the editor offers the current one, also when the program ran into a new month.
    if (!event->spontaneous() && !m_costs.hasList())
        cxDateLunaCost->setDate(QDate::currentDate());
}

void TfCostFan::showList()
{
    cxGridCost->setResult(m_costs.dsCost());
    cxGridCostParteneri->setResult(m_costs.dsCostParteneri());
    LabelTotalCost->setText(m_costs.summary());

    const std::vector<qint64>& cents = m_costs.dayLeiCents();
    QStringList days;
    QList<qreal> values;
    // Index 0 is day 1. For example, cents {3450, 0} give the categories "1" and "2" with bars of
    // 34.5 and 0 lei.
    for (std::size_t day = 0; day < cents.size(); ++day) {
        days << QString::number(day + 1);
        values << qreal(cents[day]) / 100;
    }
    // The old bars are removed first, so a new month replaces the previous one instead of being
    // added after it.
    m_dayBars->remove(0, m_dayBars->count());
    m_dayBars->append(values);
    m_dayAxis->setCategories(days);
    const qreal most = values.isEmpty() ? 0 : *std::max_element(values.cbegin(), values.cend());
    // The floor of 1 keeps the axis range from collapsing to 0..0 for an empty month or one with
    // no lei.
    m_leiAxis->setRange(0, std::max<qreal>(most, 1));
    m_leiAxis->applyNiceNumbers();
}

void TfCostFan::ButtonCautaCostClick()
{
    // The method is public and can run before the window was ever shown, while showList needs the
    // widgets.
    ensureBuilt();
    runGuarded(m_messages, this, [this] {
        {
            // Gone before any message.
            MonthProgress progress(this);
            // Today's date is passed along with the chosen month. The lambda forwards each
            // done/days count to the progress dialog and returns the dialog's answer to search.
            m_costs.search(cxDateLunaCost->date(), QDate::currentDate(),
                           [&progress](int done, int days) { return progress.update(done, days); });
        }
        showList();
    });
}

void TfCostFan::cxGridCostRowActivated(int row)
{
    runGuarded(m_messages, this, [this, row] {
        const PgResult& lines = cxGridCost->result();
        // A row outside the grid's result is ignored without any message.
        if (row < 0 || row >= lines.rowCount())
            return;
        const QString nrAwb = lines.text(row, QStringLiteral("nr_awb"));
        if (lines.isNull(row, QStringLiteral("nr_doc")))
            throw AppError(QStringLiteral("AWB-ul %1 nu are document in program").arg(nrAwb));
        // data_doc is not one of the displayed columns; it is read from the same result row as
        // tip_doc and nr_doc.
        Q_EMIT documentRequested({ lines.value(row, QStringLiteral("data_doc")).toDate(),
                                   lines.text(row, QStringLiteral("tip_doc")),
                                   lines.text(row, QStringLiteral("nr_doc")) },
                                 nrAwb);
    });
}
