// The document operations of SimpleBrowser: clearing and writing HTML, HTML resources, printing.
#include <QFile>
#include <QWebEngineView>

#include "browser_page.h"
#include "html_resource_text.h"
#include "simple_browser.h"

void SimpleBrowser::ClearDocument() {
    if (!m_pView) return;
    m_strPendingHtml.clear();
    m_strWrittenHtml.clear();
    m_pView->setHtml(QString());
}

void SimpleBrowser::WriteHtml(const QString& html) {
    if (!m_pView) return;
    m_strPendingHtml += html;
    WritePendingHtml();
}

void SimpleBrowser::WritePendingHtml() {
    if (!m_pView || !m_bDocumentReady || m_strPendingHtml.isEmpty()) return;
    // Showing the text loads a new document, whose commit comes back here: show each text once.
    if (m_strPendingHtml == m_strWrittenHtml) return;
    m_strWrittenHtml = m_strPendingHtml;
    m_pView->setHtml(m_strPendingHtml);
}

void SimpleBrowser::LoadHtmlResource(int id) {
    if (!m_pView) return;
    QString text;
    QFile resource(QStringLiteral(":/HTML/%1").arg(id));
    if (resource.open(QIODevice::ReadOnly)) text = HtmlResourceText(resource.readAll());
    ClearDocument();
    WriteHtml(text);
}

void SimpleBrowser::Print(const QString& /*header*/, const QString& /*footer*/) {
    if (!m_pView || m_strPrintFile.isEmpty()) return;
    OnPrintTemplateInstantiation();
    m_pPage->printToPdf(m_strPrintFile);  // OnPrintTemplateTeardown when it is written
}

void SimpleBrowser::PrintPreview() {}
