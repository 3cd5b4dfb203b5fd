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

AppError fileError(const QString& what, const QString& path, const QString& reason)
{
    return AppError(what + QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason);
}

// A courier that cannot make the label still answers 200, with a JSON failure or an empty body; saved as the
// label, it would reach the PDF viewer as a file it cannot show. Its own message says why, else its first words.
AppError labelNotReceived(const QString& nrAwb, const QString& content)
{
    QString reason = JsonRead(content).text(QStringLiteral("message")).value_or(QString()).trimmed();
    if (reason.isEmpty() || reason == QLatin1String("null")) {
        reason = content.left(300);
        if (reason.size() == 300 && reason.back().isHighSurrogate())
            reason.chop(1);
    }
    QString message = QStringLiteral("Eticheta AWB ") + nrAwb + QStringLiteral(" nu a fost primita.");
    if (!reason.isEmpty())
        message += u' ' + reason;
    return AppError(message);
}

} // namespace

QString TfProcAwbTerti::labelFilePath() const
{
    return labelPathIn(m_options.labelDirectory.isEmpty() ? machineDataDirectory() : m_options.labelDirectory);
}

QString TfProcAwbTerti::labelPathIn(const QString& folder)
{
    QString fileName = QStringLiteral("awb.pdf");
    if (folder.isEmpty())
        return fileName;
    if (folder.endsWith(u'/') || folder.endsWith(QDir::separator()))
        return folder + fileName;
    return folder + u'/' + fileName;
}

QString TfProcAwbTerti::procAwbFanCourierAWBPdf(const QString& pBaseUrl, const QString& pUserName,
                                                const QString& pUserPass, const QString& pClientId,
                                                const QString& pNrAwb)
{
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
    if (!RESTResponse1.rawBytes.startsWith("%PDF-"))
        throw labelNotReceived(nrAwb, RESTResponse1.content);

    QString path = labelFilePath();
    const QString directory = QFileInfo(path).absolutePath();
    // A directory that cannot be made shows up below as the file's own error.
    const bool made = QDir().mkpath(directory);
    if (made && m_options.labelDirectory.isEmpty())
        QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Written beside the target and renamed over it, so a reader never sees half a label.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw fileError(QStringLiteral("Nu s-a putut scrie fisierul "), path, file.errorString());
    if (file.write(RESTResponse1.rawBytes) != RESTResponse1.rawBytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw fileError(QStringLiteral("Nu s-a putut scrie fisierul "), path, reason);
    }
    if (!file.commit())
        throw fileError(QStringLiteral("Nu s-a putut scrie fisierul "), path, file.errorString());
    return path;
}
