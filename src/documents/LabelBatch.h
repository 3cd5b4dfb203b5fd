#pragma once

#include "core/DocumentKey.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class PgConnection;
class TdmColvarin;
class TfProcAwbTerti;

// The labels of many shipments in one PDF: the AWBs recorded for the documents the operator chose, asked of the
// courier several to a request, and the labels that came merged in order into one file.
class LabelBatch
{
public:
    LabelBatch(PgConnection& conKorlin, const TdmColvarin& dmColvarin, TfProcAwbTerti& procAwbTerti);

    static const QString noShipmentsMessage;
    static const QString awbsOfDocumentsSql;

    struct Missing
    {
        QString nrAwb;
        QString reason;
    };
    struct Printed
    {
        QString path; // empty when no label came, and nothing was written
        int saved = 0; // labels in the file
        std::vector<Missing> missing; // in the order asked
        bool stopped = false; // by the operator
    };
    // Told the AWBs done and their total before each request, and once at the end of a print that was not
    // stopped; false stops the print after the current request.
    using Progress = std::function<bool(int done, int total)>;

    // Every AWB recorded for `documents`: the documents in the order given, each one's shipments by insertion.
    QStringList awbsOf(const std::vector<DocumentKey>& documents);

    // The labels of the documents' AWBs in one file; noShipmentsMessage when they have none. A call that the
    // courier answers without labels for every AWB asked is made again one AWB at a time. The labels that came are
    // saved whatever became of the others; only a failure to merge or write them raises.
    Printed printDocuments(const std::vector<DocumentKey>& documents, const Progress& progress = {});
    Printed print(const QStringList& awbs, const Progress& progress = {});

    // What the operator is told once the file was handed to a viewer (`opened`) or not; empty when all is well.
    static QString message(const Printed& printed, bool opened);

private:
    struct Fetched;
    Fetched fetch(const QStringList& awbs);

    PgConnection& m_conKorlin;
    const TdmColvarin& m_dmColvarin;
    TfProcAwbTerti& m_procAwbTerti;
};
