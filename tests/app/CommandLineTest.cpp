// What the command line asks for, switch by switch.
#include "CommandLineInfo.h"

#include <gtest/gtest.h>

namespace {
// One row of the table below: the arguments for a single Parse and the fields it must leave
// behind. Rows are filled by position, so the order of the members matters.
struct Case {
    QStringList arguments;
    CCommandLineInfo::ShellCommand command;
    QString file, printer, driver, port;
    // Kept last with a default, so that only a row expecting true has to name it.
    bool newInstance = false;
};
} // namespace

TEST(CommandLine, SwitchesAndTheirArguments)
{
    using C = CCommandLineInfo;
    // Switches and file may come in either order: "a.plist" alone means FileOpen, but a later "-P"
    // turns it into FilePrint and keeps the file. After "-pt" the plain arguments fill file,
    // printer, driver and port in turn, and those left out stay empty. After "--" even "-p" is a
    // file name.
    const Case cases[] = {
        {{}, C::FileNew, {}, {}, {}, {}},
        {{"a.plist"}, C::FileOpen, "a.plist", {}, {}, {}},
        {{"-p", "a.plist"}, C::FilePrint, "a.plist", {}, {}, {}},
        {{"/p", "a.plist"}, C::FilePrint, "a.plist", {}, {}, {}},
        {{"-print", "a.plist"}, C::FilePrint, "a.plist", {}, {}, {}},
        {{"a.plist", "-P"}, C::FilePrint, "a.plist", {}, {}, {}},
        {{"-pt", "a.plist", "Office"}, C::FilePrintTo, "a.plist", "Office", {}, {}},
        {{"/pt", "a.plist", "Office", "drv", "port"}, C::FilePrintTo, "a.plist", "Office", "drv", "port"},
        {{"--register"}, C::AppRegister, {}, {}, {}, {}},
        {{"-unregserver"}, C::AppUnregister, {}, {}, {}, {}},
        // "/" begins a path unless it is one of the print switches.
        {{"/tmp/p"}, C::FileOpen, "/tmp/p", {}, {}, {}},
        {{"--", "-p"}, C::FileOpen, "-p", {}, {}, {}},
        {{"--new-instance", "a.plist"}, C::FileOpen, "a.plist", {}, {}, {}, true},
        {{"--help"}, C::AppHelp, {}, {}, {}, {}},
        {{"a.plist", "-h"}, C::AppHelp, "a.plist", {}, {}, {}},
        {{"-?"}, C::AppHelp, {}, {}, {}, {}},
        {{"--version", "a.plist"}, C::AppVersion, "a.plist", {}, {}, {}},
        {{"--", "--help"}, C::FileOpen, "--help", {}, {}, {}},
    };
    for (const Case &c : cases) {
        // A fresh object for each row, so nothing parsed earlier can leak into the next.
        CCommandLineInfo info;
        info.Parse(c.arguments);
        const std::string name = c.arguments.join(' ').toStdString();
        EXPECT_EQ(info.m_nShellCommand, c.command) << name;
        EXPECT_EQ(info.m_strFileName, c.file) << name;
        EXPECT_EQ(info.m_strPrinterName, c.printer) << name;
        EXPECT_EQ(info.m_strDriverName, c.driver) << name;
        EXPECT_EQ(info.m_strPortName, c.port) << name;
        EXPECT_EQ(info.m_bNewInstance, c.newInstance) << name;
        // Every row here is valid; a null QString equals an empty one, so either passes.
        EXPECT_EQ(info.m_strError, QString()) << name;
    }
}

TEST(CommandLine, TheFirstUnknownSwitchIsTheMistake)
{
    // The switch is expected as typed, dashes included. "--help" does not end the check:
    // "--versions" after it is still reported, not taken for "--version".
    const std::pair<QStringList, QString> cases[] = {
        {{"--bogus", "a.plist"}, "--bogus"},
        {{"a.plist", "-x", "--y"}, "-x"},
        {{"--help", "--versions"}, "--versions"},
        {{"--", "--bogus"}, {}},
    };
    for (const auto &[arguments, error] : cases) {
        CCommandLineInfo info;
        info.Parse(arguments);
        EXPECT_EQ(info.m_strError, error) << arguments.join(' ').toStdString();
    }
}

TEST(CommandLine, OnlyAPlainStartOrOpenGoesToTheRunningProgram)
{
    // "--new-instance a.plist" still parses as FileOpen, so the command alone cannot decide this;
    // m_bNewInstance must count too.
    const std::pair<QStringList, bool> cases[] = {
        {{}, true},
        {{"a.plist"}, true},
        {{"-p", "a.plist"}, false},
        {{"-pt", "a.plist", "Office"}, false},
        {{"--register"}, false},
        {{"--unregister"}, false},
        {{"--new-instance", "a.plist"}, false},
    };
    for (const auto &[arguments, handsOver] : cases) {
        CCommandLineInfo info;
        info.Parse(arguments);
        EXPECT_EQ(info.MayHandOver(), handsOver) << arguments.join(' ').toStdString();
    }
}
