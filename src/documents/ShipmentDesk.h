#pragma once

#include "DocumentLists.h"
#include "LabelBatch.h"
#include "ShipmentActions.h"
#include "ShipmentFind.h"
#include "StatusRefresh.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <optional>

class TdmCon;
class TdmColvarin;
class TfProcAwbTerti;

// What the windows around the shipments share: the document lists with their current document and shipment, the
// search period, the bulk status pass and what it left for "De urmarit", and the request to show a document. The
// windows ask the desk and follow its signals; none reaches into another.
class ShipmentDesk : public QObject
{
    Q_OBJECT

public:
    ShipmentDesk(TdmCon& dmCon, const TdmColvarin& dmColvarin, TfProcAwbTerti& procAwbTerti, QObject* parent = nullptr);

    // What a pass left for "De urmarit": its lines, and the open shipments it could not read.
    struct FollowUpCount
    {
        int lines = 0;
        int unread = 0;
    };

    DocumentLists& lists() { return m_lists; }
    const DocumentLists& lists() const { return m_lists; }
    ShipmentActions& actions() { return m_actions; }

    QDate periodStart() const { return m_periodStart; }
    QDate periodEnd() const { return m_periodEnd; }
    void setPeriod(const QDate& start, const QDate& end);
    // The search over the period: the lists for the operator's role, then the courier token renewed.
    void search();

    // The bulk status refresh (ShipmentActions::refreshAllStatuses); a pass that went to its end or that the courier
    // stopped is announced by passFinished() before the final message or error, not one the operator stopped.
    QString refreshAllStatuses(const StatusRefresh::Progress& progress = {},
                               const StatusRefresh::BusyWait& busyWait = {});

    // How many shipments the last pass left to follow up, as the follow-up list counted them; announced by
    // followUpCounted().
    void setFollowUpCount(const FollowUpCount& count);
    const std::optional<FollowUpCount>& followUpCount() const { return m_followUpCount; }

    // The labels of every shipment of `documents` in one PDF, asked of the courier in calls of many AWBs.
    LabelBatch::Printed printLabels(const std::vector<DocumentKey>& documents, const LabelBatch::Progress& progress);

    // "Gaseste": the documents and shipments that `text` points to, for the operator's role, across all dates.
    ShipmentFind::Result find(const QString& text);
    // What the courier's tracking knows of an AWB that no shipment records.
    QString askCourierAbout(const QString& nrAwb);
    // A document found by "Gaseste" shown as showDocument() shows it, except that a period which does not hold the
    // document becomes the document's month: a customer's old parcel should not turn the list into years.
    void showFound(const ShipmentFind::Landing& landing);

    // The document's row in the lists, -1 when they do not hold it.
    int documentRow(const DocumentKey& key) const;

public Q_SLOTS:
    // The document made current in the lists, and its shipment `nrAwb` when given; a document outside the period
    // widens the period to take it in and searches again. Fails with a message when the document is not listed.
    void showDocument(const DocumentKey& key, const QString& nrAwb = {});

Q_SIGNALS:
    void periodChanged(const QDate& start, const QDate& end);
    // Before the desk looks for the document: the window that shows the lists comes forward, its filters cleared.
    void documentAsked(const DocumentKey& key, const QString& nrAwb);
    // The document and shipment are the lists' current ones.
    void documentShown(const DocumentKey& key, const QString& nrAwb);
    void passFinished(const StatusRefresh::Outcome& outcome);
    void followUpCounted(const ShipmentDesk::FollowUpCount& count);

private:
    TdmCon& m_dmCon;
    const TdmColvarin& m_dmColvarin;
    TfProcAwbTerti& m_procAwbTerti;
    DocumentLists m_lists;
    ShipmentActions m_actions;
    QDate m_periodStart;
    QDate m_periodEnd;
    std::optional<FollowUpCount> m_followUpCount;
};
