#pragma once

#include "JournalDay.h"
#include "db/GridStyleSheet.h"
#include "widgets/BuiltAtFirstShow.h"
#include "widgets/GridColumn.h"

#include <QWidget>

#include <memory>

class DataGrid;
class FanJournal;
class Messages;
class QDateEdit;
class QLabel;
class QPushButton;
class QThread;
class TfJsonPretty;

// "Jurnal FanCourier": a day of the courier journal, one row per request, and what was sent and answered in the
// JSON viewer. Created once; closing it only hides it. A day is read off the window's thread: a large day, or a
// journal still writing, never stops the window painting.
class TfJurnalFan : public BuiltAtFirstShow<QWidget>
{
    Q_OBJECT

public:
    TfJurnalFan(FanJournal& journal, TfJsonPretty& jsonPretty, Messages& messages, QWidget* parent = nullptr);
    ~TfJurnalFan() override;

    static GridColumns columns();
    static QString damagedLinesText(int damaged);
    static const QString noLinesMessage;

    DataGrid* grid()
    {
        ensureBuilt();
        return cxGridJurnal;
    }
    const JournalDay& day() const { return m_day; }
    // From "Cauta" until the day read is shown.
    bool isReading() const { return m_reading != nullptr; }

    void ButtonCautaJurnalClick();
    void ButtonCerereJurnalClick();
    void ButtonRaspunsJurnalClick();

Q_SIGNALS:
    // The day asked for is in the grid.
    void dayShown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build() override;
    void read(const QDate& date);
    struct Reading;
    // Shows the day the reading thread has read, or its failure.
    void showRead();
    // The current line of the grid; fails with a message when there is none.
    const QJsonObject& currentLine() const;

    FanJournal& m_journal;
    TfJsonPretty& m_jsonPretty;
    Messages& m_messages;
    GridStyleSheet m_gridStyle;
    JournalDay m_day;
    bool m_read = false;
    std::unique_ptr<Reading> m_reading;

    QLabel* Label1 = nullptr;
    QDateEdit* cxDateJurnal = nullptr;
    QPushButton* ButtonCautaJurnal = nullptr;
    QPushButton* ButtonCerereJurnal = nullptr;
    QPushButton* ButtonRaspunsJurnal = nullptr;
    DataGrid* cxGridJurnal = nullptr;
    QLabel* LabelLiniiJurnal = nullptr;
};
