/*
 * Runs a Python HTTP server as a child process and talks to it over loopback. The constructor
 * learns the port from the first line the server prints, and every address is then built from that
 * port. Reading and clearing the request log are themselves HTTP requests, made by a helper that
 * blocks until the reply is finished.
 */
#include "page_server.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>

namespace {
// A null postBody sends a GET, any other a POST, even one with an empty JSON object.
QByteArray Fetch(const QUrl& url, const QByteArray* postBody) {
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = postBody ? manager.post(request, *postBody) : manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Network replies finish only while events run, so a local loop turns the request into a
    // blocking call.
    loop.exec();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}
}  // namespace

PageServer::PageServer(const QString& root) {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(ZORV_PYTHON),
                    {QStringLiteral(ZORV_WEBVIEW_TEST_SERVER), QStringLiteral("--root"), root});
    if (!m_process.waitForStarted(10000)) return;
    // Output may arrive in pieces, so this waits for a whole line, at most 10 seconds for each
    // piece.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
    }
    const QByteArray line = m_process.readLine().trimmed();
    // Without a PORT line the port stays 0 and started() answers false.
    if (line.startsWith("PORT ")) m_port = line.mid(5).toInt();
}

PageServer::~PageServer() {
    m_process.kill();
    // Waiting lets the killed process end before QProcess is destroyed.
    m_process.waitForFinished(5000);
}

QString PageServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

QStringList PageServer::RequestedPaths() const {
    QStringList paths;
    const QJsonArray log = QJsonDocument::fromJson(Fetch(QUrl(url("/__log")), nullptr)).array();
    for (const QJsonValue& entry : log) paths.append(entry.toObject().value("path").toString());
    return paths;
}

void PageServer::Reset() const {
    const QByteArray empty("{}");
    Fetch(QUrl(url("/__reset")), &empty);
}
