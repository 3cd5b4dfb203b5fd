#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Hands a file to the desktop's default application for its type; tests record the path instead.
class FileOpener
{
public:
    virtual ~FileOpener() = default;
    // False when no application will take the file. The file stays where it is either way.
    virtual bool open(const QString& path) = 0;
};

class DesktopFileOpener : public FileOpener
{
public:
    bool open(const QString& path) override;

    // Whether the desktop names an application for the type, as xdg-mime answers; empty when it cannot be asked.
    static std::optional<bool> hasDefaultApplication(const QString& mimeType);
};

class RecordingFileOpener : public FileOpener
{
public:
    bool open(const QString& path) override
    {
        opened << path;
        return accepts;
    }

    QStringList opened;
    bool accepts = true;
};
