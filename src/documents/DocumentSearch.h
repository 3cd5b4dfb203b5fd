#pragma once

#include <QDate>

class DocumentLists;
class TdmCon;
class TdmColvarin;
class TfProcAwbTerti;

// The first day of the search period offered when the window is shown: one calendar month back, on the same day
// of the month or, when that month is shorter, on its last day.
QDate searchPeriodStart(const QDate& today);

// The search of the document window: the lists for the operator's role and the period, then the courier token
// renewed. A failed renewal is not reported; the previous token stays and the lists stand.
void searchDocuments(DocumentLists& lists, const TdmCon& dmCon, const TdmColvarin& dmColvarin, TfProcAwbTerti& courier,
                     const QDate& dataIncep, const QDate& dataSf);
