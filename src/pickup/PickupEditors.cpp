/*
 * Holds the implementations of the pickup form's custom editors. An int spin editor and a decimal
 * line editor each report an empty text as no value, and each emits valueEdited only for the
 * operator's own edits. A plain-text editor trims its content back to a fixed character limit
 * after every change.
 */
#include "PickupEditors.h"

#include <QLocale>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTextCursor>

#include <algorithm>
#include <limits>

OptionalIntEdit::OptionalIntEdit(QWidget* parent)
    : QAbstractSpinBox(parent)
{
    setAccelerated(true);
    // textEdited fires only for typing, not for setValue, so values loaded by the program never
    // emit valueEdited.
    connect(lineEdit(), &QLineEdit::textEdited, this, &OptionalIntEdit::valueEdited);
}

std::optional<int> OptionalIntEdit::value() const
{
    // Empty text or a lone "-" fails to parse and gives std::nullopt rather than 0.
    bool ok = false;
    const int number = text().toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

void OptionalIntEdit::setValue(std::optional<int> value)
{
    lineEdit()->setText(value ? QString::number(*value) : QString());
}

void OptionalIntEdit::stepBy(int steps)
{
    // The sum is done in qint64 and clamped, so stepping up from INT_MAX computes 2147483648 and
    // stays at 2147483647 instead of wrapping; an empty editor steps from 0, so one step up gives
    // 1.
    const qint64 next = qint64(value().value_or(0)) + steps;
    setValue(int(std::clamp<qint64>(next, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    lineEdit()->selectAll();
    // setValue emits nothing, so a step has to report the edit itself.
    Q_EMIT valueEdited();
}

QAbstractSpinBox::StepEnabled OptionalIntEdit::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    const std::optional<int> current = value();
    StepEnabled enabled = StepNone;
    // An empty editor can step both ways; a value already at an int limit disables only the arrow
    // that would pass it.
    if (!current || *current < std::numeric_limits<int>::max())
        enabled |= StepUpEnabled;
    if (!current || *current > std::numeric_limits<int>::min())
        enabled |= StepDownEnabled;
    return enabled;
}

QValidator::State OptionalIntEdit::validate(QString& input, int&) const
{
    // Empty is Acceptable because it means no value; "-" is only Intermediate so that a negative
    // number can be typed.
    if (input.isEmpty())
        return QValidator::Acceptable;
    if (input == QLatin1String("-"))
        return QValidator::Intermediate;
    bool ok = false;
    QLocale::c().toInt(input, &ok);
    // A leading plus sign or a space is refused even when the C-locale parse accepts the text.
    if (ok && !input.startsWith(u'+') && !input.contains(u' '))
        return QValidator::Acceptable;
    return QValidator::Invalid;
}

void OptionalIntEdit::fixup(QString& input) const
{
    // A lone sign left behind is no number: the editor is empty.
    if (input == QLatin1String("-"))
        input.clear();
}

QSize OptionalIntEdit::sizeHint() const
{
    // Room for ten digits and the arrows; the base class measures only a prefix and suffix this editor lacks.
    ensurePolished();
    // Eleven characters are measured, enough for the widest int, "-2147483648".
    const int digits = fontMetrics().horizontalAdvance(QStringLiteral("-0000000000"));
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QSize text(digits + 4, lineEdit()->sizeHint().height());
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, text, this);
}

OptionalDoubleEdit::OptionalDoubleEdit(QWidget* parent)
    : QLineEdit(parent)
{
    // The pattern lets through at most 15 digits before and after a "." or "," separator, and it
    // also accepts partial input such as "-" or "3,".
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,15}([.,][0-9]{0,15})?")), this));
    connect(this, &QLineEdit::textEdited, this, &OptionalDoubleEdit::valueEdited);
}

std::optional<double> OptionalDoubleEdit::value() const
{
    QString typed = text();
    // The comma is turned into a point before parsing with the C locale, so "3,5" gives 3.5; empty
    // or partial text fails and gives std::nullopt.
    typed.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double number = QLocale::c().toDouble(typed, &ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

void OptionalDoubleEdit::setValue(std::optional<double> value)
{
    // Written with the C locale's point and 15 significant digits, the value reads back the same
    // way through value().
    setText(value ? QLocale::c().toString(*value, 'g', 15) : QString());
}

LimitedTextEdit::LimitedTextEdit(int maxLength, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_maxLength(maxLength)
{
    setTabChangesFocus(true);
    // Every change, typed or set by the program, is checked against the limit.
    connect(this, &QPlainTextEdit::textChanged, this, &LimitedTextEdit::enforceLimit);
}

void LimitedTextEdit::enforceLimit()
{
    // Guards against the textChanged that setPlainText below emits, which would otherwise re-enter
    // this check.
    if (m_settingText)
        return;
    const QString text = toPlainText();
    if (text.size() > m_maxLength) {
        // Typing or pasting past the limit keeps the first characters, like a line editor's maximum length.
        m_settingText = true;
        // The cursor is kept where it was but not past the new end: pasting "abcdefg" with a limit
        // of 5 leaves "abcde" with the cursor at 5.
        const int position = std::min(textCursor().position(), m_maxLength);
        setPlainText(text.left(m_maxLength));
        QTextCursor cursor = textCursor();
        cursor.setPosition(position);
        setTextCursor(cursor);
        m_settingText = false;
    }
}
