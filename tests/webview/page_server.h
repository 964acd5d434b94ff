// tests/http_test_server.py run on 127.0.0.1 for a test: serves a folder of pages and logs requests.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

class PageServer {
public:
    // Serves the files under root on an ephemeral port; started() tells whether it runs.
    explicit PageServer(const QString& root);
    ~PageServer();
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    bool started() const { return m_port > 0; }
    // "http://127.0.0.1:<port><path>"
    QString url(const QString& path) const;
    // The paths of the pages requested so far, in order.
    QStringList RequestedPaths() const;
    // Forgets the request log.
    void Reset() const;

private:
    QProcess m_process;
    int m_port = 0;
};
