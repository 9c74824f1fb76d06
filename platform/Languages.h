#pragma once
// The languages the program can speak. Its own texts are the built-in
// resources; each further language is a translation file installed under
// the common application data folder as Marbrook/Languages/<code>/<stem>.lng,
// where <code> is a locale name such as "en". The user names a language by
// such a code.
#include <QString>
#include <QStringList>

#include <optional>

// The locale name ("zh_CN", "en_US") a resource file's LANGID stands for;
// empty when it is not one the program knows.
QString LocaleNameOfLangId(unsigned langId);

// True when code names the language of the built-in resources: its locale
// name or its language alone ("zh_CN", "zh-cn", "zh").
bool IsBuiltinLanguage(const QString &code);

// True when a and b name the same language, the one more closely than the
// other or not ("en" and "en_US"; not "zh_CN" and "zh_TW").
bool SameLanguage(const QString &a, const QString &b);

// The installed translation file <stem>.lng of code, in the code's own
// folder or else in its language's ("en" for "en_GB"); empty when there is
// none or code is no locale name.
QString InstalledLanguageFile(const QString &code, const QString &stem);

// Takes every "--language CODE" and "--language=CODE" out of arguments
// (up to a "--" that ends the switches) and returns the last CODE, empty
// when that switch came without one; nothing when there is no switch.
std::optional<QString> TakeLanguageSwitch(QStringList &arguments);
