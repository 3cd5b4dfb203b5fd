#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

// Readable failure output for Qt strings in GoogleTest: values compared in assertions go through PrintTo (which
// GoogleTest looks for before it would print a QString as a container of characters), text streamed after an
// assertion through operator<<.
inline std::ostream& operator<<(std::ostream& out, const QString& text)
{
    return out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << text;
}

inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"' << bytes.toStdString() << '"';
}
