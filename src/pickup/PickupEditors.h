#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>

#include <optional>

// Number editors that can be left empty: an empty editor holds no value, which is not the same as 0. No minimum
// or maximum; the arrow keys and the wheel step the whole number by one.
class OptionalIntEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit OptionalIntEdit(QWidget* parent = nullptr);

    std::optional<int> value() const;
    void setValue(std::optional<int> value);

Q_SIGNALS:
    // The operator changed the value (typing or stepping); not emitted by setValue.
    void valueEdited();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void stepBy(int steps);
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
