#pragma once

#include "core/AppError.h"
#include "core/UserAction.h"

#include <QString>
#include <deque>
#include <exception>
#include <vector>

class QWidget;

// Every message box of the program goes through here, so tests can record and answer them.
class Messages
{
public:
    virtual ~Messages() = default;
    // The error display: stop icon, the application title as caption, a "." added by the usual rule.
    virtual void error(QWidget* parent, const QString& message) = 0;
    virtual void information(QWidget* parent, const QString& message) = 0;
    // A Yes/No question whose default is No; true for Yes.
    virtual bool question(QWidget* parent, const QString& message) = 0;
};

class QtMessages : public Messages
{
public:
    explicit QtMessages(QString title);
    void error(QWidget* parent, const QString& message) override;
    void information(QWidget* parent, const QString& message) override;
    bool question(QWidget* parent, const QString& message) override;

private:
    QString m_title;
};

// Keeps what would have been shown; the text is the one the operator would read.
class RecordingMessages : public Messages
{
public:
    struct Entry
    {
        bool isError = false;
        QString text;
    };

    void error(QWidget* parent, const QString& message) override;
    void information(QWidget* parent, const QString& message) override;
    // Recorded in `questions`; answered from the front of `answers`, No once they run out.
    bool question(QWidget* parent, const QString& message) override;

    std::vector<Entry> entries;
    std::vector<QString> questions;
    std::deque<bool> answers;
    QString last() const { return entries.empty() ? QString() : entries.back().text; }
    void clear()
    {
        entries.clear();
        questions.clear();
        answers.clear();
    }
};

// Runs one button handler: a failure it does not handle ends it and is shown by the error display.
template <typename Handler>
void runGuarded(Messages& messages, QWidget* parent, Handler&& handler)
{
    const UserAction action;
    try {
        handler();
    } catch (const std::exception& e) {
        messages.error(parent, messageOf(e));
    }
}
