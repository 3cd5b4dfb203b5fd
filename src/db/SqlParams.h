#pragma once

#include <QString>
#include <QVariant>
#include <initializer_list>
#include <utility>
#include <vector>

// Values of a statement's ":name" parameters. An invalid QVariant, or a name never set, is sent as NULL.
// Names compare without regard to case, as the statements' authors expect.
class SqlParams
{
public:
    SqlParams() = default;
    SqlParams(std::initializer_list<std::pair<QString, QVariant>> values);

    SqlParams& set(const QString& name, const QVariant& value);
    QVariant value(const QString& name) const;
    bool contains(const QString& name) const;

private:
    std::vector<std::pair<QString, QVariant>> m_values;
};
