#pragma once

#include "RestRequest.h"
#include "core/DocumentKey.h"

#include <QList>
#include <QString>

// One request to the courier with its outcome, as the client hands it over once the answer or the failure is known.
// Only cheap copies of what the client already holds: whoever keeps it does the formatting, off the caller's path.
struct CourierExchange
{
    qint64 timeMs = 0; // when the outcome became known, milliseconds since the epoch
    QString operation; // the word of the operation's messages: "token", "AWB Intern", ...
    DocumentKey document; // the document of the calling action; empty outside the document's own actions
    RestMethod method = RestMethod::Get;
    QString resource;
    QList<RestParam> params; // as sent, headers included: a keeper must drop them
    int statusCode = 0; // 0 when no answer arrived
    QString failure; // the transport failure's text when no usable answer arrived
    qint64 durationMs = 0;
    QString answer;
    qint64 answerBytes = 0;
    bool answerIsPdf = false; // then only answerBytes is kept
};

// Where the courier client reports every exchange. record() is called on the client's thread and must not block.
class CourierJournal
{
public:
    virtual ~CourierJournal() = default;
    virtual void record(CourierExchange exchange) = 0;
};
