/*
 * Adds up courier costs by currency in integer hundredths and formats them for the operators.
 * centsOf reads amounts digit by digit wherever it can. add and += accumulate into a map keyed by
 * the normalised currency name. text writes lei first, then the other currencies in the map's
 * sorted order.
 */
#include "FanCost.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

QString FanCost::currencyName(const QString& currency)
{
    const QString trimmed = currency.trimmed();
    // "LEI" in any case, or a blank, becomes "lei"; any other currency is kept as written, after
    // trimming.
    return trimmed.isEmpty() || trimmed.compare(QStringLiteral("LEI"), Qt::CaseInsensitive) == 0 ? QStringLiteral("lei")
                                                                                                 : trimmed;
}

QString FanCost::amountText(qint64 cents, QChar point)
{
    // Integer division truncates toward zero, so the sign is taken from cents itself: -5 gives
    // whole 0 and part -5, which is written "-0,05".
    const qint64 whole = cents / 100;
    const qint64 part = cents % 100;
    const QString sign = cents < 0 ? QStringLiteral("-") : QString();
    return sign + QString::number(qAbs(whole)) + point + QStringLiteral("%1").arg(qAbs(part), 2, 10, QChar(u'0'));
}

std::optional<qint64> FanCost::centsOf(const QString& text)
{
    // Decimal text is read digit by digit: through a double, 12.345 would be 1234.4999... hundredths.
    static const QRegularExpression decimal(QStringLiteral("^(-?)(\\d{1,15})(?:\\.(\\d+))?$"));
    const QRegularExpressionMatch match = decimal.match(text.trimmed());
    if (match.hasMatch()) {
        const QString fraction = match.captured(3);
        // For "12.345": 12 × 100 = 1200, plus "34", gives 1234; the third digit is 5, so the
        // result rounds to 1235. "14.4" pads its fraction to "40", giving 1440. The sign is
        // applied after rounding, which makes the rounding half away from zero.
        qint64 cents = match.captured(2).toLongLong() * 100 + fraction.left(2).leftJustified(2, u'0').toLongLong();
        if (fraction.size() > 2 && fraction.at(2) >= u'5')
            ++cents;
        return match.captured(1).isEmpty() ? cents : -cents;
    }
    // Text the pattern rejects, such as "+5", ".5" or "1e3", goes through a double instead;
    // magnitudes of 1e15 or more and non-finite values give nothing.
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::abs(value) >= 1e15)
        return std::nullopt;
    return std::llround(value * 100);
}

void FanCost::add(const QString& currency, std::optional<qint64> cents)
{
    ++m_awbs;
    // An AWB without a cost still counts, and it adds 0 under its currency, so that currency still
    // shows in text().
    m_cents[currencyName(currency)] += cents.value_or(0);
}

FanCost& FanCost::operator+=(const FanCost& other)
{
    m_awbs += other.m_awbs;
    for (const auto& [currency, cents] : other.m_cents)
        m_cents[currency] += cents;
    return *this;
}

qint64 FanCost::leiCents() const
{
    const auto lei = m_cents.find(QStringLiteral("lei"));
    return lei == m_cents.end() ? 0 : lei->second;
}

QString FanCost::text() const
{
    // Lei first, whatever else the courier wrote after it.
    QStringList parts;
    // When nothing has been added yet, the text is "0,00 lei".
    if (m_cents.empty() || m_cents.contains(QStringLiteral("lei")))
        parts << amountText(leiCents()) + QStringLiteral(" lei");
    for (const auto& [currency, cents] : m_cents) {
        if (currency != QStringLiteral("lei"))
            parts << amountText(cents) + u' ' + currency;
    }
    return parts.join(QStringLiteral(" + "));
}
