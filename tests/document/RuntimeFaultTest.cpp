// The runtime's faults in the program's words: every code the runtime's
// header names has words in the built-in resources and in the English
// translation, and what the text holds reaches the words as it is.
#include "AppHarness.h"
#include "KestruneBinding.h"
#include "ListText.h"
#include "ResourceManager.h"
#include "TestPrompt.h"
#include "resource.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <utility>

namespace {

// The fault codes Kestrune.h defines, read from the header itself, so a
// code added there without words here fails.
std::vector<std::pair<QString, unsigned>> HeaderFaultCodes()
{
    QFile header(QStringLiteral(QUORVEL_KESTRUNE_HEADER));
    EXPECT_TRUE(header.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(header.readAll());
    std::vector<std::pair<QString, unsigned>> codes;
    static const QRegularExpression define(QStringLiteral("#define (KS_FAULT_\\w+) (\\d+)"));
    for (const QRegularExpressionMatch &m : define.globalMatch(text))
        codes.emplace_back(m.captured(1), m.captured(2).toUInt());
    return codes;
}

} // namespace

TEST(RuntimeFault, EveryCodeHasWordsInBothLanguages)
{
    const auto codes = HeaderFaultCodes();
    ASSERT_GT(codes.size(), 50u);
    CResourceManager english;
    ASSERT_TRUE(english.LoadFile(QStringLiteral(QUORVEL_ENGLISH_FILE)));
    for (const auto &[name, code] : codes) {
        const QString *builtin = BuiltinResources().FindString(IDS_FAULT_BASE + code);
        const QString *translated = english.FindString(IDS_FAULT_BASE + code);
        EXPECT_TRUE(builtin && !builtin->isEmpty()) << name.toStdString();
        EXPECT_TRUE(translated && !translated->isEmpty()) << name.toStdString();
        // The built-in words are the user's language, not the runtime's.
        if (builtin && code != 1) {
            EXPECT_TRUE(builtin->contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))))
                << name.toStdString() << ": " << builtin->toStdString();
        }
    }
}

TEST(RuntimeFault, WhatTheTextHoldsIsShownAsItIsAndItsPlaceIsFound)
{
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    struct Case {
        const char *text;
        QString message;
        long line, column;
    } cases[] = {
        // A key that looks like a placeholder stays the key.
        {"<plist><dict><key>%1</key><true/>\n<key>%1</key><false/></dict></plist>",
         QStringLiteral("XML 在第 2 行第 1 列有错误:重复的键“%1”。"), 2, 1},
        {"<plist>\n  <array><string>a</string></dict></plist>",
         QStringLiteral("XML 在第 2 行第 28 列有错误:结束标记“dict”与应有的“array”不匹配。"), 2, 28},
        {"<plist><integer>12x</integer></plist>", QStringLiteral("XML 在第 1 行第 8 列有错误:整数“12x”格式不正确。"), 1, 8},
        {"", QStringLiteral("XML 在第 1 行第 1 列有错误:没有属性列表。"), 1, 1},
    };
    for (const Case &c : cases) {
        const CParsedText parsed = ParseListText(c.text);
        ASSERT_FALSE(parsed.list) << c.text;
        ASSERT_TRUE(parsed.error.has_value()) << c.text;
        EXPECT_EQ(*parsed.error, c.message);
        const std::optional<CTextPlace> place = ErrorPlace(*parsed.error);
        ASSERT_TRUE(place.has_value()) << parsed.error->toStdString();
        EXPECT_EQ(place->line, c.line);
        EXPECT_EQ(place->column, c.column);
        // A place moved keeps the rest of the message.
        const QString moved = WithErrorPlace(*parsed.error, {123, 4});
        EXPECT_EQ(ErrorPlace(moved)->line, 123);
        EXPECT_EQ(ErrorPlace(moved)->column, 4);
        EXPECT_TRUE(moved.endsWith(parsed.error->mid(parsed.error->indexOf(QStringLiteral("列")) + 1)))
            << moved.toStdString();
    }
}

// The function is ours and optional: with a runtime that lacks it, the
// runtime's own text reaches the user, and the place in it is still found.
TEST(RuntimeFault, ARuntimeThatCannotTellItsFaultsIsHeardInItsOwnWords)
{
    CTestPrompt prompt;
    CAppHarness run;
    ASSERT_TRUE(run.started);
    struct Without {
        decltype(g_ks.KsErrorGetFault) kept = std::exchange(g_ks.KsErrorGetFault, nullptr);
        ~Without() { g_ks.KsErrorGetFault = kept; }
    } without;
    const CParsedText parsed = ParseListText("<plist>\n  <array><string>a</string></dict></plist>");
    ASSERT_FALSE(parsed.list);
    ASSERT_TRUE(parsed.error.has_value());
    EXPECT_EQ(*parsed.error, QStringLiteral("XML error at line 2, column 28: mismatched end tag </dict>, expected </array>."));
    const std::optional<CTextPlace> place = ErrorPlace(*parsed.error);
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->line, 2);
    EXPECT_EQ(place->column, 28);
}
