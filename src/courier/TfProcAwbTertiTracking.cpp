#include "JsonRead.h"
#include "TfProcAwbTerti.h"
#include "core/AppError.h"
#include "core/SystemFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

struct LastEvent
{
    QString name;
    QString id;
    QString date; // filled only for a completion event
};

AppError trackingError(const QString& word, const QString& explanation, const QString& content)
{
    return AppError(QStringLiteral("(Eroare ") + word + QStringLiteral(") - ") + explanation
                    + QStringLiteral(" Content = ") + content);
}

// The last event of a tracking history; its date counts only when its id is one of the completion ids.
LastEvent lastEvent(const rapidjson::Value& events, const QStringList& completionIds, const QString& word,
                    const QString& content)
{
    if (events.Empty())
        throw trackingError(word, QStringLiteral("Lista \"events\" este goala."), content);
    const rapidjson::Value* event = &events[events.Size() - 1];
    auto required = [&](const QString& member) {
        const std::optional<QString> value = JsonRead::textOf(JsonRead::member(event, member));
        if (!value)
            throw trackingError(word, QStringLiteral("Ultimul eveniment nu contine \"%1\".").arg(member), content);
        return *value;
    };
    LastEvent last;
    last.name = required(QStringLiteral("name"));
    last.id = required(QStringLiteral("id"));
    if (completionIds.contains(last.id))
        last.date = required(QStringLiteral("date"));
    return last;
}

QString machineDataDirectory()
{
    return SystemFolders::machineData();
}

AppError fileError(const QString& what, const QString& path, const QString& reason)
{
    return AppError(what + QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason);
}

} // namespace

QString TfProcAwbTerti::labelFilePath() const
{
    const QString fileName = QStringLiteral("awb.pdf");
    const QString directory = m_options.labelDirectory.isEmpty() ? machineDataDirectory() : m_options.labelDirectory;
    if (directory.isEmpty())
        return QFileInfo(fileName).absoluteFilePath();
    if (directory.endsWith(u'/') || directory.endsWith(QDir::separator()))
        return directory + fileName;
    return directory + u'/' + fileName;
}

QString TfProcAwbTerti::procAwbFanCourierAWBPdf(const QString& pBaseUrl, const QString& pUserName,
                                                const QString& pUserPass, const QString& pClientId,
                                                const QString& pNrAwb)
{
    beginRequest(pBaseUrl, pUserName, pUserPass, RestMethod::Get, QStringLiteral("/awb/label"));
    RESTRequest1.addField(QStringLiteral("clientId"), pClientId);
    RESTRequest1.addField(QStringLiteral("awbs[]"), pNrAwb);
    RESTRequest1.addField(QStringLiteral("pdf"), QStringLiteral("1"));
    RESTRequest1.addField(QStringLiteral("language"), QStringLiteral("ro"));
    executeExpecting(200, QStringLiteral("print AWB"));

    const QString path = labelFilePath();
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

std::unique_ptr<const JsonRead> TfProcAwbTerti::trackingReport(const QString& pBaseUrl, const QString& pUserName,
                                                               const QString& pUserPass, const QString& resource,
                                                               const QString& idField, const QString& pClientId,
                                                               const QString& id, const QString& word)
{
    beginRequest(pBaseUrl, pUserName, pUserPass, RestMethod::Get, resource);
    RESTRequest1.addField(QStringLiteral("clientId"), pClientId);
    RESTRequest1.addField(idField, id);
    RESTRequest1.addField(QStringLiteral("language"), QStringLiteral("ro"));
    executeExpecting(200, word);

    auto json = std::make_unique<const JsonRead>(RESTResponse1.content);
    requireObject(*json, word);
    if (json->text(QStringLiteral("status")) != QStringLiteral("success"))
        throw AppError(QStringLiteral("(Eroare ") + word + QStringLiteral(") - Content = ") + RESTResponse1.content);
    return json;
}

void TfProcAwbTerti::procAwbFanCourierAWBStatus(const QString& pBaseUrl, const QString& pUserName,
                                                const QString& pUserPass, const QString& pClientId,
                                                const QString& pNrAwb, QString& statusAWB, QString& dataFinalizareAWB,
                                                QString& raspunsFanAWB)
{
    statusAWB.clear();
    dataFinalizareAWB.clear();
    raspunsFanAWB.clear();

    const QString word = QStringLiteral("status AWB");
    const auto report = trackingReport(pBaseUrl, pUserName, pUserPass, QStringLiteral("reports/awb/tracking"),
                                       QStringLiteral("awb[]"), pClientId, pNrAwb, word);
    const JsonRead& json = *report;
    const QString& content = RESTResponse1.content;

    const rapidjson::Value* events = json.find(QStringLiteral("data[0].events"));
    if (events && events->IsArray()) {
        const LastEvent last = lastEvent(*events, { QStringLiteral("S2"), QStringLiteral("S43") }, word, content);
        statusAWB = last.name;
        dataFinalizareAWB = last.date;
        raspunsFanAWB = content;
        return;
    }
    const std::optional<QString> message = json.text(QStringLiteral("data[0].message"));
    if (!message)
        throw trackingError(word, QStringLiteral("In Content nu se gaseste \"events\" sau \"message\"."), content);
    statusAWB = *message;
    raspunsFanAWB = content;
}

void TfProcAwbTerti::procAwbFanCourierOrderStatus(const QString& pBaseUrl, const QString& pUserName,
                                                  const QString& pUserPass, const QString& pClientId,
                                                  const QString& pNrOrder, QString& statusOrder,
                                                  QString& dataFinalizareOrder, QString& raspunsFanOrder)
{
    statusOrder.clear();
    dataFinalizareOrder.clear();
    raspunsFanOrder.clear();

    const QString word = QStringLiteral("status Order");
    const auto report = trackingReport(pBaseUrl, pUserName, pUserPass, QStringLiteral("reports/orders/tracking"),
                                       QStringLiteral("orderId[]"), pClientId, pNrOrder, word);
    const JsonRead& json = *report;
    const QString& content = RESTResponse1.content;

    const rapidjson::Value* events = json.find(QStringLiteral("data[0].events"));
    if (!events)
        throw AppError(QStringLiteral("(Eroare status Order) - In Content nu se gaseste \"events\". Content=")
                       + content);
    if (!events->IsArray())
        throw trackingError(word, QStringLiteral("\"events\" nu este o lista."), content);
    const LastEvent last =
        lastEvent(*events, { QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("12") }, word, content);
    statusOrder = last.name;
    dataFinalizareOrder = last.date;
    raspunsFanOrder = content;
}
