#include "QtTranslations.h"

#include "Languages.h"
#include "ResourceManager.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <cstring>
#include <vector>

namespace {

// Answers the listed texts with resource strings; the lookup happens each
// time, so it follows whatever resources are installed.
class CResourceTranslator : public QTranslator {
public:
    CResourceTranslator(std::span<const CQtText> texts, QObject *parent)
        : QTranslator(parent), m_texts(texts.begin(), texts.end())
    {
    }

    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (!context || !source)
            return {};
        for (const CQtText &text : m_texts)
            if (std::strcmp(text.context, context) == 0 && std::strcmp(text.source, source) == 0)
                return LoadResString(text.id);
        return {};
    }

    bool isEmpty() const override { return m_texts.empty(); }

private:
    std::vector<CQtText> m_texts;
};

// Owned by the application object, so they go before it does.
std::vector<QPointer<QTranslator>> g_installed;

void install(QTranslator *translator)
{
    QCoreApplication::installTranslator(translator);
    g_installed.emplace_back(translator);
}

} // namespace

void InstallQtTranslations(unsigned langId, std::span<const CQtText> ours)
{
    for (const QPointer<QTranslator> &translator : g_installed)
        delete translator.data();
    g_installed.clear();
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;

    const QString name = LocaleNameOfLangId(langId);
    if (!name.isEmpty()) {
        const QLocale locale(name);
        // Dates, sizes and numbers in Qt's dialogs go with their words.
        QLocale::setDefault(locale);
        auto *catalogue = new QTranslator(app);
        if (catalogue->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            install(catalogue);
        else
            delete catalogue;
    } else {
        QLocale::setDefault(QLocale::system());
    }
    // Installed last, so it is asked first.
    install(new CResourceTranslator(ours, app));
}
