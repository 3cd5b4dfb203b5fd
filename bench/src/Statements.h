#pragma once

#include "BarePg.h"

#include <QDate>
#include <QString>

#include <utility>
#include <vector>

// A program statement as libpq receives it: the ":name" text with $n placeholders.
std::string libpqText(const QString& namedSql);
// Its parameters in $n order, looked up by name (without regard to case) in `values`; a name not given is NULL.
std::vector<BarePg::Param> libpqParams(const QString& namedSql,
                                       const std::vector<std::pair<QString, BarePg::Param>>& values);

BarePg::Param dateParam(const QDate& date);

// The document window's three lists as libpq reads them for a search of role "AWB": the documents of the period,
// then the positions and the shipments of the first one. Returns a checksum of every value read.
long long readDocumentLists(BarePg& pg, const QDate& dataIncep, const QDate& dataSf);
