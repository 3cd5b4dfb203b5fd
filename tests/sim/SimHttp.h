#pragma once

#include <QByteArray>
#include <QString>
#include <curl/curl.h>
#include <memory>

struct HttpAnswer
{
    CURLcode error = CURLE_OK;
    long status = 0;
    QByteArray statusLine; // "HTTP/1.1 200 OK", without the line end
    QByteArray contentType;
    QByteArray body;
};

// A plain libcurl client for talking to the simulator directly. One handle, so connections are reused.
class SimHttp
{
public:
    explicit SimHttp(QString baseUrl, QString caFile = {});

    void setToken(const QString& token) { m_token = token; }
    // pathAndQuery is appended to the base URL as it stands: no encoding happens here.
    HttpAnswer send(const char* method, const QString& pathAndQuery, const QByteArray& body = {},
                    const QByteArray& contentType = {}, long timeoutMs = 5000);
    HttpAnswer postJson(const QString& path, const QByteArray& json)
    {
        return send("POST", path, json, "application/json");
    }
    HttpAnswer get(const QString& pathAndQuery) { return send("GET", pathAndQuery); }
    // Logs in with a form body and keeps the token; returns it.
    QString login(const QString& user, const QString& pass);

private:
    QString m_baseUrl;
    QString m_caFile;
    QString m_token;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> m_curl;
};

QByteArray formEncoded(const QString& value);
