/*
 * Fetches AWB labels as PDF from the courier's /awb/label resource and saves them under the label
 * folder. A single label must start with the "%PDF-" signature before it is written to the label
 * path; several labels come back as raw bytes from awbLabels and are written by saveSelectedLabels
 * as awb-selectate.pdf. The folder is the configured label directory or, when none is set, the
 * machine data folder. writeLabelFile creates the folder and replaces the target through
 * QSaveFile, turning every failure into an AppError that names the path.
 */
#include "JsonRead.h"
#include "TfProcAwbTerti.h"
#include "core/AppError.h"
#include "core/SystemFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString machineDataDirectory()
{
    return SystemFolders::machineData();
}

// The path is shown with the platform's separators, the reason after a colon.
AppError fileError(const QString& what, const QString& path, const QString& reason)
{
    return AppError(what + QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason);
}

// A courier that cannot make the label still answers 200, with a JSON failure or an empty body; saved as the
// label, it would reach the PDF viewer as a file it cannot show.
AppError labelNotReceived(const QString& nrAwb, const QString& content)
{
    // The reason is empty only when the answer itself is empty; then the message says just that
    // the label was not received.
    const QString reason = TfProcAwbTerti::labelRefusal(content);
    QString message = QStringLiteral("Eticheta AWB ") + nrAwb + QStringLiteral(" nu a fost primita.");
    if (!reason.isEmpty())
        message += u' ' + reason;
    return AppError(message);
}

} // namespace

// Reads the "message" member of a JSON answer; a missing, blank or literal "null" message falls
// back to the raw content.
QString TfProcAwbTerti::labelRefusal(const QString& content)
{
    // Its own message says why, else its first words.
    QString reason = JsonRead(content).text(QStringLiteral("message")).value_or(QString()).trimmed();
    if (reason.isEmpty() || reason == QLatin1String("null")) {
        // Cut to 300 UTF-16 units; when the cut splits a surrogate pair the dangling high half is
        // dropped, leaving 299.
        reason = content.left(300);
        if (reason.size() == 300 && reason.back().isHighSurrogate())
            reason.chop(1);
    }
    return reason;
}

QString TfProcAwbTerti::labelFilePath() const
{
    return labelPathIn(labelFolder());
}

QString TfProcAwbTerti::selectedLabelsFilePath() const
{
    return labelPathIn(labelFolder(), QStringLiteral("awb-selectate.pdf"));
}

QString TfProcAwbTerti::labelFolder() const
{
    // An empty labelDirectory means the machine data folder.
    return m_options.labelDirectory.isEmpty() ? machineDataDirectory() : m_options.labelDirectory;
}

QString TfProcAwbTerti::labelPathIn(const QString& folder, const QString& fileName)
{
    // With no folder the bare file name is returned, which file APIs resolve against the working
    // directory.
    if (folder.isEmpty())
        return fileName;
    // Avoids a doubled separator when the folder already ends with one.
    if (folder.endsWith(u'/') || folder.endsWith(QDir::separator()))
        return folder + fileName;
    return folder + u'/' + fileName;
}

QString TfProcAwbTerti::procAwbFanCourierAWBPdf(const QString& pBaseUrl, const QString& pUserName,
                                                const QString& pUserPass, const QString& pClientId,
                                                const QString& pNrAwb)
{
    // Packs the separate arguments into a CourierAccount in the order base URL, user name,
    // password, client id.
    return procAwbFanCourierAWBPdf(CourierAccount { pBaseUrl, pUserName, pUserPass, pClientId }, pNrAwb);
}

QString TfProcAwbTerti::procAwbFanCourierAWBPdf(const CourierAccount& account, const QString& nrAwb)
{
    beginRequest(account, RestMethod::Get, QStringLiteral("/awb/label"));
    RESTRequest1.addField(QStringLiteral("clientId"), account.clientId);
    RESTRequest1.addField(QStringLiteral("awbs[]"), nrAwb);
    RESTRequest1.addField(QStringLiteral("pdf"), QStringLiteral("1"));
    RESTRequest1.addField(QStringLiteral("language"), QStringLiteral("ro"));
    executeExpecting(200, QStringLiteral("print AWB"));
    // The signature is checked on the raw bytes, since the decoded text of a binary PDF is not
    // reliable.
    if (!RESTResponse1.rawBytes.startsWith("%PDF-"))
        throw labelNotReceived(nrAwb, RESTResponse1.content);

    return writeLabelFile(labelFilePath(), RESTResponse1.rawBytes);
}

// Each AWB adds its own awbs[] field; the bytes are returned unchecked, so a caller must judge
// them before saveSelectedLabels writes them.
QByteArray TfProcAwbTerti::awbLabels(const CourierAccount& account, const QStringList& awbs)
{
    beginRequest(account, RestMethod::Get, QStringLiteral("/awb/label"));
    RESTRequest1.addField(QStringLiteral("clientId"), account.clientId);
    for (const QString& nrAwb : awbs)
        RESTRequest1.addField(QStringLiteral("awbs[]"), nrAwb);
    RESTRequest1.addField(QStringLiteral("pdf"), QStringLiteral("1"));
    RESTRequest1.addField(QStringLiteral("language"), QStringLiteral("ro"));
    executeExpecting(200, QStringLiteral("print AWB"));
    return RESTResponse1.rawBytes;
}

QString TfProcAwbTerti::saveSelectedLabels(const QByteArray& pdf)
{
    return writeLabelFile(selectedLabelsFilePath(), pdf);
}

QString TfProcAwbTerti::writeLabelFile(const QString& path, const QByteArray& bytes)
{
    const QString directory = QFileInfo(path).absolutePath();
    // A directory that cannot be made shows up below as the file's own error.
    const bool made = QDir().mkpath(directory);
    // Owner-only permissions are set only for the default machine-data folder and only when mkpath
    // succeeds, which also holds when the folder already existed; a configured folder keeps its
    // own permissions.
    if (made && m_options.labelDirectory.isEmpty())
        QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Written beside the target and renamed over it, so a reader never sees half a label.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw fileError(QStringLiteral("Nu s-a putut scrie fisierul "), path, file.errorString());
    // The error text is taken before cancelWriting, and cancelling leaves any earlier file at the
    // path untouched.
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw fileError(QStringLiteral("Nu s-a putut scrie fisierul "), path, reason);
    }
    // commit renames the written file over the target; on failure the old file stays.
    if (!file.commit())
        throw fileError(QStringLiteral("Nu s-a putut scrie fisierul "), path, file.errorString());
    return path;
}
