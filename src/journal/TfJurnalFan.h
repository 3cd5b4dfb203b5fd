#pragma once

#include "JournalDay.h"
#include "widgets/BuiltAtFirstShow.h"
#include "widgets/GridColumn.h"

#include <QWidget>

class DataGrid;
class FanJournal;
class Messages;
class QDateEdit;
class QLabel;
class QPushButton;
class TdmCon;
class TfJsonPretty;

// "Jurnal FanCourier": a day of the courier journal, one row per request, and what was sent and answered in the
// JSON viewer. Created once; closing it only hides it.
class TfJurnalFan : public BuiltAtFirstShow<QWidget>
{
    Q_OBJECT

public:
    TfJurnalFan(TdmCon& dmCon, FanJournal& journal, TfJsonPretty& jsonPretty, Messages& messages,
                QWidget* parent = nullptr);

    static GridColumns columns();
    static QString damagedLinesText(int damaged);
    static const QString noLinesMessage;

    DataGrid* grid()
    {
        ensureBuilt();
        return cxGridJurnal;
    }
    const JournalDay& day() const { return m_day; }

    void ButtonCautaJurnalClick();
    void ButtonCerereJurnalClick();
    void ButtonRaspunsJurnalClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build() override;
    void read(const QDate& date);
    // The current line of the grid; fails with a message when there is none.
    const QJsonObject& currentLine() const;

    TdmCon& m_dmCon;
    FanJournal& m_journal;
    TfJsonPretty& m_jsonPretty;
    Messages& m_messages;
    JournalDay m_day;
    bool m_read = false;

    QLabel* Label1 = nullptr;
    QDateEdit* cxDateJurnal = nullptr;
    QPushButton* ButtonCautaJurnal = nullptr;
    QPushButton* ButtonCerereJurnal = nullptr;
    QPushButton* ButtonRaspunsJurnal = nullptr;
    DataGrid* cxGridJurnal = nullptr;
    QLabel* LabelLiniiJurnal = nullptr;
};
