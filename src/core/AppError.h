#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Every failure of the program travels as one of these: one Romanian message, shown by the error display.
class AppError : public std::exception
{
public:
    explicit AppError(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    { }

    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The operator's message of any failure: an AppError's own, otherwise the exception's text.
inline QString messageOf(const std::exception& e)
{
    if (const auto* appError = dynamic_cast<const AppError*>(&e))
        return appError->message();
    return QString::fromUtf8(e.what());
}
