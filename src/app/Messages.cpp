#include "Messages.h"

#include "AppTitle.h"

#include <QMessageBox>

namespace {

// A message can carry a whole courier answer, megabytes of it; laying that out would freeze the window for
// minutes. The operator is shown its beginning and told how much was left out.
constexpr qsizetype kShownCharacters = 4000;

QString shown(const QString& text)
{
    if (text.size() <= kShownCharacters)
        return text;
    return text.left(kShownCharacters)
        + QStringLiteral("\n... (mesaj scurtat: %1 caractere in total)").arg(text.size());
}

} // namespace

QtMessages::QtMessages(QString title)
    : m_title(std::move(title))
{
}

void QtMessages::error(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Critical, m_title, shown(errorDisplayText(message)), QMessageBox::Ok, parent);
    box.exec();
}

void QtMessages::information(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Information, m_title, shown(message), QMessageBox::Ok, parent);
    box.exec();
}

bool QtMessages::question(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Question, m_title, shown(message), QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void RecordingMessages::error(QWidget*, const QString& message)
{
    entries.push_back({true, shown(errorDisplayText(message))});
}

void RecordingMessages::information(QWidget*, const QString& message)
{
    entries.push_back({false, shown(message)});
}

bool RecordingMessages::question(QWidget*, const QString& message)
{
    questions.push_back(message);
    if (answers.empty())
        return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
}
