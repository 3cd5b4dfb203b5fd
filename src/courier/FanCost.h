#pragma once

#include <QString>

#include <map>
#include <optional>

// What the courier billed, summed by currency in hundredths, for the operators' texts: "34,50 lei", or
// "34,50 lei + 5,00 EUR" when the courier wrote another currency on some AWBs.
class FanCost
{
public:
    void add(const QString& currency, std::optional<qint64> cents);
    FanCost& operator+=(const FanCost& other);

    // AWBs added, with a cost or without.
    int awbs() const { return m_awbs; }
    // The hundredths in lei ("LEI" or no currency written).
    qint64 leiCents() const;
    QString text() const;

    // "1234,50": two decimals after the operators' decimal comma, or after `point` ("1234.50" for SQL and JSON).
    static QString amountText(qint64 cents, QChar point = u',');
    // The hundredths of an amount written as a number ("14.4", "21", "-3.125" rounded half away from zero); none
    // for text that is no number.
    static std::optional<qint64> centsOf(const QString& text);
    // "lei" for the courier's "LEI" or for none, else the currency as written.
    static QString currencyName(const QString& currency);

private:
    std::map<QString, qint64> m_cents;
    int m_awbs = 0;
};
