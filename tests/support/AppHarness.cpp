#include "AppHarness.h"

#include <QRegularExpression>

#include "DocTemplate.h"
#include "MainFrame.h"
#include "KestruneRef.h"
#include "QuorvelDoc.h"
#include "QuorvelView.h"

#include <QCoreApplication>

CAppHarness::CAppHarness(const QStringList &arguments) : app(std::make_unique<CQuorvelApp>())
{
    app->m_arguments = arguments;
    app->m_pszAppName = QStringLiteral("Quorvel");
    started = app->InitInstance();
    ProcessEvents();
}

CAppHarness::~CAppHarness()
{
    // A start-up that failed may still have opened documents. They are closed here, while the
    // application object still exists.
    if (started)
        app->ExitInstance();
    else if (app->GetDocTemplate())
        app->GetDocTemplate()->CloseAllDocuments();
    app.reset();
}

CQuorvelDoc *CAppHarness::Doc() const
{
    return app->GetDocTemplate() ? dynamic_cast<CQuorvelDoc *>(app->GetDocTemplate()->GetDocument()) : nullptr;
}

CMainFrame *CAppHarness::Frame() const
{
    return dynamic_cast<CMainFrame *>(app->m_pMainWnd);
}

bool CAppHarness::IsEnabled(unsigned id) const
{
    return Frame() && Frame()->UpdateCommand(id).m_bEnabled;
}

void CAppHarness::ProcessEvents()
{
    QCoreApplication::processEvents();
}

QByteArray CAppHarness::ShownText() const
{
    CQuorvelDoc *doc = Doc();
    auto *container = doc ? dynamic_cast<CQuorvelView *>(doc->GetFirstView()) : nullptr;
    if (!container)
        return {};
    // The buffer is owned here and freed on return; the result is a copy up to the first zero
    // byte.
    std::unique_ptr<char[]> text(container->GetXmlText());
    return text ? QByteArray(text.get()) : QByteArray();
}

QByteArray CAppHarness::RuntimeXmlText(const QString &file)
{
    const CKsFileURL url(file);
    CKsRef stream(url.url ? g_ks.KsReadStreamCreateWithFile(nullptr, url.url.get()) : nullptr);
    if (!stream || !g_ks.KsReadStreamOpen(stream.get()))
        return {};
    KsStringRef error = nullptr;
    CKsRef list(g_ks.KsPropertyListCreateFromStream(nullptr, stream.get(), 0, 0, nullptr, &error));
    // Closed before the list is checked, so a failed read closes the stream as well.
    g_ks.KsReadStreamClose(stream.get());
    const CKsRef errorRef(error);
    if (!list)
        return {};
    const CKsRef xml(g_ks.KsPropertyListCreateXMLData(nullptr, list.get()));
    if (!xml)
        return {};
    // The length is passed along, so the copy does not depend on a terminating zero.
    return QByteArray(reinterpret_cast<const char *>(g_ks.KsDataGetBytePtr(xml.get())), g_ks.KsDataGetLength(xml.get()));
}

QString PlainCaption(const QString &caption)
{
    QString text = caption;
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QRegularExpression(QStringLiteral("\\(&[^)]\\)")));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}
