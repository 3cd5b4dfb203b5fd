/*
 * Asks yes/no questions in a Qt message box, or, for tests, records each question and returns a
 * preset answer.
 */
#include "Questions.h"

#include <QMessageBox>

QtQuestions::QtQuestions(QString title)
    : m_title(std::move(title))
{ }

bool QtQuestions::yesNo(QWidget* parent, const QString& question)
{
    QMessageBox box(QMessageBox::Question, m_title, question, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    // Escape or closing the box counts as No.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool RecordingQuestions::yesNo(QWidget*, const QString& question)
{
    asked.push_back(question);
    return answer;
}
