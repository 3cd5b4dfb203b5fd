#pragma once

#include <QByteArray>

#include <atomic>

// The few pieces of PostgreSQL's wire protocol that the proxies of the tests and of the chaos run read.
namespace PgWire {

// Waits up to a fifth of a second at a time for `fd`; false when it closed, failed or `stopping` was set.
bool readSome(int fd, QByteArray& into, const std::atomic<bool>& stopping);
bool readExactly(int fd, QByteArray& into, qsizetype size, const std::atomic<bool>& stopping);

// The client's startup packet into `startup`, after declining TLS and GSS encryption as often as it asks.
bool readStartup(int client, QByteArray& startup, const std::atomic<bool>& stopping);

// A typed frame at `at` in `data`: its length with the type byte, or 0 while it is incomplete.
qsizetype frameLength(const QByteArray& data, qsizetype at = 0);

// The statement of a Parse or a simple Query frame; empty for any other frame.
QByteArray statementOf(const QByteArray& frame);

} // namespace PgWire
