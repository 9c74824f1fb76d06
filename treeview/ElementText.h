#pragma once
// The XML text of one value, as a tree edit puts it into the editor: the
// runtime's own spelling of each type, with the characters XML would change
// or refuse written as references, so the runtime reads back exactly the
// value the user gave.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

std::string XmlEscaped(const QString &text);
std::string StringElement(const QString &text);
std::string KeyElement(const QString &key);
std::string BooleanElement(bool value);
// Integers in the range of the list: every signed 64-bit value and unsigned
// values up to 2^64-1; nothing for anything else.
std::optional<std::string> IntegerElement(const QString &typed);
// A finite or infinite real as typed (C locale); nothing when it is no number.
std::optional<std::string> RealElement(const QString &typed);
// A date to the second, in UTC, as the runtime writes it; nothing outside
// the years the list can hold (1 to 9999).
std::optional<std::string> DateElement(const QDateTime &when);
// A date as the runtime writes it and the tree shows it ("2020-01-02T03:04:05Z").
std::optional<QDateTime> ParseDate(const QString &typed);
// Data in base64 on one line; the runtime reads any layout of it.
std::string DataElement(const QByteArray &bytes);
// The shortest text that reads back as the same double ("inf", "-inf" for
// the infinities).
std::string ShortestReal(double value);
