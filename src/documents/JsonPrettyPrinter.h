#pragma once

#include <QString>

// JSON laid out for reading: one member or element per line, four spaces per level, `"name": value`, commas at the
// line ends. Numbers keep the text they were written with and members keep their order. Text that is not one
// valid JSON value (also empty text) comes back unchanged.
QString prettyPrintJson(const QString& json);
