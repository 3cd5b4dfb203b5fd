#pragma once

#include "LocalityCheck.h"
#include "widgets/BuiltAtFirstShow.h"

#include <QDialog>
#include <QString>

#include <optional>

class DataGrid;
class FanLocalities;
class Messages;
class QPushButton;
class TdmCon;

// The courier's localities with their counties, to pick one from. The list is read at the first show and kept
// for the run, with its filter and current row; a list that failed to load is read again at the next show.
class TfLocalitatiFanCourier : public BuiltAtFirstShow<QDialog>
{
    Q_OBJECT

public:
    TfLocalitatiFanCourier(const TdmCon& dmCon, FanLocalities& localities, Messages& messages,
                           QWidget* parent = nullptr);

    // The grid's current row; nothing when the list is empty (not loaded) or the filter hides every row.
    std::optional<FanLocality> currentLocality() const;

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

    const TdmCon& m_dmCon;
    FanLocalities& m_localities;
    Messages& m_messages;
    DataGrid* cxGrid1 = nullptr;
    QPushButton* Button1 = nullptr;
    bool m_gridFilled = false;
};
