/*
 * Derives the title from the executable's name, sets it as the Qt application name, and finishes
 * error texts for display.
 */
#include "AppTitle.h"

#include <QCoreApplication>
#include <QFileInfo>

QString applicationTitleFromPath(const QString& executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

void setApplicationTitle(const QString& title)
{
    QCoreApplication::setApplicationName(title);
}

QString errorDisplayText(const QString& message)
{
    // "Eroare" ends in 'e', above '.', and gains a dot. "Gata!" ends in '!', below '.', and stays.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}
