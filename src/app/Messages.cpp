#include "Messages.h"

#include "AppTitle.h"

#include <QMessageBox>

QtMessages::QtMessages(QString title)
    : m_title(std::move(title))
{
}

void QtMessages::error(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Critical, m_title, errorDisplayText(message), QMessageBox::Ok, parent);
    box.exec();
}

void QtMessages::information(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Information, m_title, message, QMessageBox::Ok, parent);
    box.exec();
}

void RecordingMessages::error(QWidget*, const QString& message)
{
    entries.push_back({true, errorDisplayText(message)});
}

void RecordingMessages::information(QWidget*, const QString& message)
{
    entries.push_back({false, message});
}
