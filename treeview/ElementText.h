#pragma once
// The XML text of one value, as a tree edit puts it into the editor: the
// runtime's own spelling of each type, with the characters XML would change
// or refuse written as references, so the runtime reads back exactly the
// value the user gave.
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
