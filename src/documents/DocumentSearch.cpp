#include "DocumentSearch.h"

#include "DocumentLists.h"
#include "app/TdmColvarin.h"
#include "courier/TfProcAwbTerti.h"
#include "db/TdmCon.h"

#include <exception>

QDate searchPeriodStart(const QDate& today)
{
    // QDate clamps to the last day of a shorter month.
    return today.addMonths(-1);
}

void searchDocuments(DocumentLists& lists, const TdmCon& dmCon, const TdmColvarin& dmColvarin, TfProcAwbTerti& courier,
                     const QDate& dataIncep, const QDate& dataSf)
{
    lists.search(dmCon.glUser, dmCon.glUserRol, dataIncep, dataSf);
    try {
        courier.procAwbFanCourierLogin(dmColvarin.courierAccount());
    } catch (const std::exception&) {
        // Renewing the token is a courtesy to the next courier call; that call logs in again if it must.
    }
}
