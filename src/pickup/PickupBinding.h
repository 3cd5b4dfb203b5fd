#pragma once

#include "PickupPreparation.h"
#include "PickupRecords.h"

#include <QObject>

#include <optional>
#include <utility>
#include <vector>

class LimitedTextEdit;
class OptionalDoubleEdit;
class OptionalIntEdit;
class QLineEdit;

// Ties the pickup form's editors to its two working records. An editor writes back only what the operator
// changed: nothing while the form loads the records into the editors, and nothing into a record that is closed.
class PickupBinding
{
public:
    using Awb = AwbTertiRecord;

    // `context` owns the connections; `data` holds the records and outlives it.
    PickupBinding(QObject* context, PickupFormData& data);

    // Editors of the shipment's fields, named after their field and as long as it allows.
    QLineEdit* line(QString Awb::*member);
    LimitedTextEdit* memo(QString Awb::*member);
    OptionalIntEdit* number(std::optional<int> Awb::*member);
    OptionalDoubleEdit* number(std::optional<double> Awb::*member);

    // For the editors the form makes itself: `write` gets the open record and the signal's arguments.
    template <typename Sender, typename Signal, typename Write>
    void onAwbEdit(Sender* sender, Signal signal, Write write)
    {
        QObject::connect(sender, signal, m_context, [this, write](const auto&... args) {
            if (!m_loading && m_data.dsMemAwbTerti)
                write(*m_data.dsMemAwbTerti, args...);
        });
    }
    template <typename Sender, typename Signal, typename Write>
    void onOrderEdit(Sender* sender, Signal signal, Write write)
    {
        QObject::connect(sender, signal, m_context, [this, write](const auto&... args) {
            if (!m_loading && m_data.dsMemOrder)
                write(*m_data.dsMemOrder, args...);
        });
    }

    // Fills the bound editors from the shipment (blank when it is closed), then runs `loadOthers` for the editors
    // the form fills itself; no write back happens meanwhile.
    template <typename LoadOthers>
    void load(LoadOthers loadOthers)
    {
        m_loading = true;
        loadBound();
        loadOthers();
        m_loading = false;
    }
    // One line again from the record, after the picker wrote its field.
    void reload(QString Awb::*member);

    const std::vector<std::pair<QString Awb::*, LimitedTextEdit*>>& memos() const { return m_memos; }

private:
    void loadBound();

    QObject* m_context;
    PickupFormData& m_data;
    bool m_loading = false;
    std::vector<std::pair<QString Awb::*, QLineEdit*>> m_lines;
    std::vector<std::pair<QString Awb::*, LimitedTextEdit*>> m_memos;
    std::vector<std::pair<std::optional<int> Awb::*, OptionalIntEdit*>> m_ints;
    std::vector<std::pair<std::optional<double> Awb::*, OptionalDoubleEdit*>> m_doubles;
};
