// An open that runs out of memory tells the user and fails like any failed
// open; the program goes on and the next open works.
#include "AppHarness.h"
#include "MainFrame.h"
#include "QuorvelDoc.h"
#include "TestFiles.h"
#include "TestPrompt.h"
#include "resource.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

extern "C" void *__libc_malloc(size_t size);

namespace {
// A block of this size is refused, as a full memory would refuse it.
std::atomic<size_t> g_refusedSize{0};
} // namespace

// Every malloc of the process comes here, the runtime's included.
extern "C" void *malloc(size_t size)
{
    if (size != 0 && size == g_refusedSize.load(std::memory_order_relaxed)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}

TEST(DocumentMemory, AnOpenWhoseTextCannotBeKeptSaysSoAndFails)
{
    CTestPrompt prompt;
    CAppHarness run({FixturePath(QStringLiteral("Settings.binary.plist"))});
    ASSERT_TRUE(run.started) << prompt.LastMessage().toStdString();
    // The document's copy of the binary file's text is the one block of its
    // size plus the NUL.
    const size_t binaryText =
        size_t(CAppHarness::RuntimeXmlText(FixturePath(QStringLiteral("Settings.binary.plist"))).size()) + 1;
    ASSERT_GT(binaryText, 1u);
    ASSERT_NE(run.app->OpenDocumentFile(FixturePath(QStringLiteral("Settings.xml.plist"))), nullptr);
    const QString path = run.Doc()->GetPathName();
    g_refusedSize = binaryText;
    const bool opened = run.app->OpenDocumentFile(FixturePath(QStringLiteral("Settings.binary.plist"))) != nullptr;
    g_refusedSize = 0;
    EXPECT_FALSE(opened);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].text,
              QStringLiteral("内存不足。文档和文件都保持原样。"));
    EXPECT_EQ(run.Doc()->m_pszXml, nullptr);
    EXPECT_EQ(run.Doc()->GetPathName(), path) << "as after any failed open of an unmodified document";
    // The binary file was read before memory ran out; the text shown is
    // still the XML file's, in its form, and Save writes it so.
    run.Frame()->OnIdleUpdateCmdUI();
    EXPECT_EQ(run.Frame()->PaneText(ID_INDICATOR_FORM), QStringLiteral("XML"));

    EXPECT_NE(run.app->OpenDocumentFile(FixturePath(QStringLiteral("Settings.binary.plist"))), nullptr);
    EXPECT_EQ(run.ShownText(), CAppHarness::RuntimeXmlText(FixturePath(QStringLiteral("Settings.binary.plist"))));
}
