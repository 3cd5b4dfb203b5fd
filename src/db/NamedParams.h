#pragma once

#include <QString>
#include <QStringList>

// A statement written with ":name" parameters, rewritten for libpq as "$1", "$2", ...
// The same name used twice maps to the same number.
struct NamedStatement
{
    QString sql; // the text with $n placeholders
    QStringList names; // names[i] is the parameter sent as $(i+1)
};

// Skips quoted literals, quoted identifiers, dollar-quoted bodies, "--" and "/* */" comments and "::" casts, so a
// parameter left in a commented-out line is not sent.
NamedStatement translateNamedParams(const QString& sql);
