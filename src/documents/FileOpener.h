#pragma once

#include <QString>
#include <QStringList>

// Hands a file to the desktop's default application for its type; tests record the path instead.
class FileOpener
{
public:
    virtual ~FileOpener() = default;
    // Whether an application took the file is not reported: the file stays where it is either way.
    virtual void open(const QString& path) = 0;
};

class DesktopFileOpener : public FileOpener
{
public:
    void open(const QString& path) override;
};

class RecordingFileOpener : public FileOpener
{
public:
    void open(const QString& path) override { opened << path; }

    QStringList opened;
};
