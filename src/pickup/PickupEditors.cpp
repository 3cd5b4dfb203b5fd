#include "PickupEditors.h"

#include <QIntValidator>
#include <QKeyEvent>
#include <QLocale>
#include <QRegularExpressionValidator>
#include <QTextCursor>
#include <QWheelEvent>

#include <algorithm>
#include <limits>

OptionalIntEdit::OptionalIntEdit(QWidget* parent)
    : QLineEdit(parent)
{
    auto* validator = new QIntValidator(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), this);
    validator->setLocale(QLocale::c());
    setValidator(validator);
    connect(this, &QLineEdit::textEdited, this, &OptionalIntEdit::valueEdited);
}

std::optional<int> OptionalIntEdit::value() const
{
    bool ok = false;
    const int number = text().toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

void OptionalIntEdit::setValue(std::optional<int> value)
{
    setText(value ? QString::number(*value) : QString());
}

void OptionalIntEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        stepBy(event->key() == Qt::Key_Up ? 1 : -1);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void OptionalIntEdit::wheelEvent(QWheelEvent* event)
{
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0 && hasFocus()) {
        stepBy(steps);
        event->accept();
        return;
    }
    QLineEdit::wheelEvent(event);
}

void OptionalIntEdit::stepBy(int steps)
{
    const qint64 next = qint64(value().value_or(0)) + steps;
    if (next < std::numeric_limits<int>::min() || next > std::numeric_limits<int>::max())
        return;
    setValue(int(next));
    Q_EMIT valueEdited();
}

OptionalDoubleEdit::OptionalDoubleEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,15}([.,][0-9]{0,15})?")), this));
    connect(this, &QLineEdit::textEdited, this, &OptionalDoubleEdit::valueEdited);
}

std::optional<double> OptionalDoubleEdit::value() const
{
    QString typed = text();
    typed.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double number = QLocale::c().toDouble(typed, &ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

void OptionalDoubleEdit::setValue(std::optional<double> value)
{
    setText(value ? QLocale::c().toString(*value, 'g', 15) : QString());
}

LimitedTextEdit::LimitedTextEdit(int maxLength, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_maxLength(maxLength)
{
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &LimitedTextEdit::enforceLimit);
}

void LimitedTextEdit::enforceLimit()
{
    if (m_settingText)
        return;
    const QString text = toPlainText();
    if (text.size() > m_maxLength) {
        // Typing or pasting past the limit keeps the first characters, like a line editor's maximum length.
        m_settingText = true;
        const int position = std::min(textCursor().position(), m_maxLength);
        setPlainText(text.left(m_maxLength));
        QTextCursor cursor = textCursor();
        cursor.setPosition(position);
        setTextCursor(cursor);
        m_settingText = false;
    }
}
