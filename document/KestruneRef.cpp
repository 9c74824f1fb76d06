/*
 * Turns the runtime's errors into text for the user and file paths into its URL objects. Failure
 * shows as an empty optional or a null url, which the caller has to test.
 */
#include "KestruneRef.h"

#include "RuntimeFault.h"

#include <QByteArray>
#include <array>

std::optional<QString> KsErrorText(KsStringRef error)
{
    if (std::optional<QString> words = FaultText(error))
        return words;
    std::array<char, 2048> utf8{};
    if (!error || !g_ks.KsStringGetCString(error, utf8.data(), int32_t(utf8.size()), kUtf8Encoding))
        return std::nullopt;
    QString text = QString::fromUtf8(utf8.data());
    if (text.size() > 2047)
        text.truncate(2047);
    return text;
}

CKsFileURL::CKsFileURL(const QString &path)
{
    // The zero-byte test matters because the path is passed on as a C string, which ends there.
    const QByteArray utf8 = path.toUtf8();
    // A cut path would name another file: refuse it instead.
    if (utf8.size() > 4095 || utf8.contains('\0'))
        return;
    string.reset(g_ks.KsStringCreateWithCString(nullptr, utf8.constData(), kUtf8Encoding));
    if (string)
        url.reset(g_ks.KsURLCreateWithFileSystemPath(nullptr, string.get(), kPathStyle, false));
}
