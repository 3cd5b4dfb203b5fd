#pragma once

#include "core/DocumentKey.h"
#include "db/PgResult.h"

#include <QString>

class PgConnection;
class TfProcAwbTerti;
struct CourierAccount;

// "Gaseste": the documents and shipments that a number or a partner's name points to, across all dates, limited
// to the document types of the operator's role. A customer calls with whatever number he has: an AWB, a pickup
// order, a document number, or a part of his name.
class ShipmentFind
{
public:
    static const QString findSql;
    // The partner's name as the search compares it; the ERP's index on doc is declared on this very expression.
    static const QString foldedPartner;
    static constexpr int maxRows = 200;
    static constexpr int minNameLength = 3;

    struct Result
    {
        // data_doc, tip_doc, nr_doc, partener, nr_awb, id_order, status_awb: one row per shipment, a document without
        // a shipment once, newest first, at most maxRows.
        PgResult rows;
        bool more = false; // there were more rows than shown
        int documents = 0; // distinct documents among the rows
        bool awbRecorded = false; // some shipment holds the text as its AWB, whatever its document's type
    };

    // Where a search leads: nowhere, one document (with the shipment the text named, when it named an AWB or an
    // order), or a choice among several documents.
    struct Landing
    {
        enum class Kind { Nothing, Document, Several };
        Kind kind = Kind::Nothing;
        DocumentKey key;
        QString nrAwb;
    };

    // `text` trimmed; an empty text finds nothing.
    static Result find(PgConnection& conKorlin, const QString& role, const QString& text);
    static Landing landingOf(const Result& result, const QString& text);
    // The document and shipment of one row of the result.
    static Landing landingOfRow(const PgResult& rows, int row);

    // A number the courier could know as an AWB.
    static bool looksLikeAwb(const QString& text);

    // An AWB that no shipment records is asked of the courier's tracking: the message says what the courier knows of
    // it, its last event or the courier's own answer.
    static QString askCourier(TfProcAwbTerti& courier, const CourierAccount& account, const QString& nrAwb);

    static QString nothingFoundMessage(const QString& text);
    static QString unrecordedAwbMessage(const QString& nrAwb, const QString& atCourier);
};
