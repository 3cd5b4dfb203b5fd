/*
 * Keeps parameter values as name/value pairs searched linearly by case-insensitive name; set()
 * replaces a match or appends, so each name is held once.
 */
#include "SqlParams.h"

// Duplicates take the later value: {{"pA",1},{"PA",2}} holds one entry, spelled pA, with value 2.
SqlParams::SqlParams(std::initializer_list<std::pair<QString, QVariant>> values)
{
    for (const auto& [name, value] : values)
        set(name, value);
}

SqlParams& SqlParams::set(const QString& name, const QVariant& value)
{
    for (auto& entry : m_values) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return *this;
        }
    }
    m_values.emplace_back(name, value);
    return *this;
}

QVariant SqlParams::value(const QString& name) const
{
    for (const auto& entry : m_values) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return {};
}

bool SqlParams::contains(const QString& name) const
{
    for (const auto& entry : m_values) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
