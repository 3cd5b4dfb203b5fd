#pragma once

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <optional>

// Number editors that can be left empty: an empty editor holds no value, which is not the same as 0. No minimum
// or maximum beyond int's.
//
// The whole-number editor is a spin editor: its arrows, the arrow keys and the wheel step the number by one (an
// empty editor steps from 0).
class OptionalIntEdit : public QAbstractSpinBox
{
    Q_OBJECT

public:
    explicit OptionalIntEdit(QWidget* parent = nullptr);

    std::optional<int> value() const;
    void setValue(std::optional<int> value);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    // The operator changed the value (typing or stepping); not emitted by setValue.
    void valueEdited();

protected:
    StepEnabled stepEnabled() const override;
};

// Decimal point "." or ","; shown with up to 15 significant digits.
class OptionalDoubleEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit OptionalDoubleEdit(QWidget* parent = nullptr);

    std::optional<double> value() const;
    void setValue(std::optional<double> value);

Q_SIGNALS:
    void valueEdited();
};

// Multi-line text that holds at most `maxLength` characters, as the record field behind it.
class LimitedTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit LimitedTextEdit(int maxLength, QWidget* parent = nullptr);

    int maxLength() const { return m_maxLength; }

private:
    void enforceLimit();

    int m_maxLength;
    bool m_settingText = false;
};
