/*
 * Supplies the status names under which finished returns are sought. namesOn reads the courier's
 * event list through the stored callable at most once per successful day, and caches the merged
 * names in m_names with m_day. ownNames and namesFrom give the fallback and the merge.
 */
#include "ReturnNames.h"

#include "FollowUpCategory.h"

#include <algorithm>
#include <exception>

ReturnNames::ReturnNames(ReadList readList)
    : m_readList(std::move(readList))
{ }

QStringList ReturnNames::ownNames()
{
    QStringList names;
    for (const FollowUpReturnEvent& event : followUpReturnEvents())
        names << event.name;
    return names;
}

QStringList ReturnNames::namesFrom(const std::map<QString, QString>& courierList)
{
    const QList<FollowUpReturnEvent>& returns = followUpReturnEvents();
    auto isReturn = [&](const QString& id) {
        return std::any_of(returns.begin(), returns.end(),
                           [&](const FollowUpReturnEvent& event) { return event.id == id; });
    };
    QStringList otherNames;
    // These are the courier's names for events that are not returns; a program name equal to one
    // of them is left out below.
    for (const auto& [id, name] : courierList) {
        if (!isReturn(id))
            otherNames << name;
    }
    QStringList names;
    for (const FollowUpReturnEvent& event : returns) {
        // Each return id adds the courier's name first, then the program's own name, skipping
        // duplicates in both cases.
        if (const auto it = courierList.find(event.id); it != courierList.end() && !names.contains(it->second))
            names << it->second;
        if (!names.contains(event.name) && !otherNames.contains(event.name))
            names << event.name;
    }
    return names;
}

QStringList ReturnNames::namesOn(const QDate& today)
{
    // A failed read leaves m_day unchanged, so the next call on the same day asks the courier
    // again.
    if (m_day.isValid() && m_day == today)
        return m_names;
    std::map<QString, QString> courierList;
    try {
        courierList = m_readList();
    } catch (const std::exception&) {
        // The finished returns are a part of the list; a list of events that cannot be read must not cost the rest.
        return ownNames();
    }
    m_names = namesFrom(courierList);
    m_day = today;
    return m_names;
}
