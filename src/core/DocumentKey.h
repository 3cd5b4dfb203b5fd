#pragma once

#include <QDate>
#include <QString>

// Identifies a document in doc, doc_poz, view_doc_adr_livrare and awb_terti_fan.
struct DocumentKey
{
    QDate dataDoc;
    QString tipDoc;
    QString nrDoc;

    bool operator==(const DocumentKey&) const = default;
};
