#pragma once

#include "LocalityCheck.h"
#include "db/PgResult.h"
#include "widgets/BuiltAtFirstShow.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

class DataGrid;
class Messages;
class QPushButton;
class TdmCon;

// The courier's localities with their counties, to pick one from. The list is read at the first show and kept
// for the run, with its filter and current row; a list that failed to load is read again at the next show. The
// pickup form checks typed localities against the same read.
class TfLocalitatiFanCourier : public BuiltAtFirstShow<QDialog>
{
    Q_OBJECT

public:
    TfLocalitatiFanCourier(TdmCon& dmCon, Messages& messages, QWidget* parent = nullptr);

    // The grid's current row; nothing when the list is empty (not loaded) or the filter hides every row.
    std::optional<FanLocality> currentLocality() const;

    // The list, read now when it has not been read yet (a failure is raised, nothing is shown); folded for the checks
    // at the first call.
    const LocalityList& localityList();
    bool localityListRead() const { return m_dsLocalitateFan.isValid(); }

    DataGrid* grid()
    {
        ensureBuilt();
        return cxGrid1;
    }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    // The grid is made at the first show, not at start: many runs never pick a locality.
    void build() override;

    TdmCon& m_dmCon;
    Messages& m_messages;
    DataGrid* cxGrid1 = nullptr;
    QPushButton* Button1 = nullptr;
    PgResult m_dsLocalitateFan;
    // Made only when a check needs it: the picker alone shows the list without folding it.
    std::unique_ptr<LocalityList> m_localityList;
    bool m_gridFilled = false;
};
