// The structure page shows what python3's plistlib reads from the file: for
// every fixture and a set of generated lists, each opened in the program as
// the user opens it, the tree's rows (key, type and value cells, in order)
// are written out and tree_vs_plistlib.py compares them with plistlib's
// reading of the same file.
#include "ViewFixture.h"

#include "KestruneBinding.h"
#include "PlistTreeModel.h"
#include "ResourceManager.h"
#include "StructureView.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

const QString kChecker = QStringLiteral(QUORVEL_TREE_CHECKER);
const QString kPeer = QStringLiteral(QUORVEL_PLISTLIB_PEER);

// What a python3 script printed, one entry a line; empty when it failed.
QStringList RunPython(const QStringList &arguments)
{
    QProcess python;
    python.start(QStringLiteral("python3"), arguments);
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        ADD_FAILURE() << "python3 " << arguments.join(' ').toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

class TreeMatchesPlistlibTest : public ViewTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        Start();
    }

    CStructureView *Tree() const { return Container()->GetStructureView(); }

    // Opens path with the open command and brings the tree to the front;
    // false when the program holds no valid list of it. From the second
    // file on the tree is already in front, as for a user who opens one
    // list after another there: each must show its own tree at once.
    bool OpenInTree(const QString &path)
    {
        prompt.fileNames = {path};
        run->Frame()->SendCommand(ID_FILE_OPEN);
        Settle();
        if (QFileInfo(run->Doc()->GetPathName()) != QFileInfo(path))
            return false;
        Container()->m_wndTabControl.setCurrentIndex(1);
        Settle();
        return !Tree()->IsShowingError() && Tree()->Model()->HasList();
    }

    // The texts the rows are made of, as the resources give them.
    static QJsonObject Texts()
    {
        static const char *const kTypes[] = {"string", "integer", "real", "boolean", "date",
                                             "data", "array", "dictionary", "uid"};
        QJsonObject types;
        for (int32_t type = KS_TYPE_STRING; type <= KS_TYPE_UID; ++type)
            types[QLatin1String(kTypes[type - KS_TYPE_STRING])] = LoadResString(IDS_TREE_TYPE_STRING + unsigned(type - KS_TYPE_STRING));
        return {{"types", types},
                {"items", LoadResString(IDS_TREE_ITEMS)},
                {"bytes", LoadResString(IDS_TREE_BYTES)},
                {"yes", LoadResString(IDS_TREE_YES)},
                {"no", LoadResString(IDS_TREE_NO)},
                {"root", LoadResString(IDS_TREE_ROOT)},
                {"more", LoadResString(IDS_TREE_MORE_LINES)}};
    }

    // One row as the tree shows it, with the rows below it.
    QJsonObject Row(const QModelIndex &at) const
    {
        const CPlistTreeModel *model = Tree()->Model();
        const auto cell = [&](int column, int role) { return model->data(at.siblingAtColumn(column), role).toString(); };
        QJsonObject row{{"key", cell(CPlistTreeModel::KeyColumn, Qt::DisplayRole)},
                        {"type", cell(CPlistTreeModel::TypeColumn, Qt::DisplayRole)},
                        {"value", cell(CPlistTreeModel::ValueColumn, Qt::DisplayRole)},
                        {"edit", cell(CPlistTreeModel::ValueColumn, Qt::EditRole)}};
        // The value cell shows a data row's first bytes; the row's node
        // holds all of them.
        if (g_ks.KsNodeGetType(model->NodeOf(at)) == KS_TYPE_DATA) {
            int32_t n = 0;
            const uint8_t *p = g_ks.KsNodeGetBytes(model->NodeOf(at), &n);
            row["bytes"] = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(p), n).toHex());
        }
        QJsonArray rows;
        for (int r = 0, count = model->rowCount(at); r < count; ++r)
            rows.append(Row(model->index(r, 0, at)));
        row["rows"] = rows;
        return row;
    }

    // Opens each file, writes its tree out and has plistlib's reading
    // compared with it; the checker's line for each file that opened, and
    // the files that did not.
    struct Outcome {
        QStringList files, lines, refused;
    };
    Outcome CompareWithPlistlib(const QStringList &files)
    {
        Outcome out;
        QStringList arguments = {kChecker, QStringLiteral("check")};
        for (const QString &file : files) {
            if (!OpenInTree(file)) {
                out.refused << file;
                continue;
            }
            const QJsonObject dump{{"texts", Texts()}, {"root", Row(Tree()->Model()->index(0, 0))}};
            const QString dumpPath = work.filePath(QStringLiteral("tree-%1.json").arg(out.files.size()));
            EXPECT_TRUE(WriteFileBytes(dumpPath, QJsonDocument(dump).toJson(QJsonDocument::Compact)));
            arguments << file << dumpPath;
            out.files << file;
        }
        out.lines = RunPython(arguments);
        EXPECT_EQ(out.lines.size(), out.files.size());
        return out;
    }

    QTemporaryDir work;
};

QStringList ListsIn(const QString &folder, const QStringList &patterns)
{
    QStringList files;
    for (const QFileInfo &f : QDir(folder).entryInfoList(patterns, QDir::Files, QDir::Name))
        files << f.absoluteFilePath();
    return files;
}

} // namespace

TEST_F(TreeMatchesPlistlibTest, EveryFixtureThatIsAListShowsWhatPlistlibReads)
{
    QStringList files = ListsIn(QStringLiteral(QUORVEL_FIXTURES), {QStringLiteral("*")});
    files << ListsIn(QStringLiteral(QUORVEL_RUNTIME_FIXTURES), {QStringLiteral("*")});
    const Outcome out = CompareWithPlistlib(files);
    int compared = 0;
    for (qsizetype k = 0; k < out.lines.size() && k < out.files.size(); ++k) {
        // plistlib refuses some lists the runtime reads (entity
        // declarations, a NUL character): they say nothing either way.
        if (out.lines[k] == QLatin1String("unreadable"))
            continue;
        EXPECT_EQ(out.lines[k].toStdString(), "ok") << out.files[k].toStdString();
        ++compared;
    }
    // The two lists of the program's own fixtures, XML and binary, and the
    // runtime's standard, deep, keyed-archive and mixed lists.
    EXPECT_GE(compared, 6);
    // Only what is no list at all stays out of the tree.
    for (const QString &file : out.refused)
        EXPECT_TRUE(file.contains(QLatin1String("Broken")) || file.contains(QLatin1String("NotAPlist")))
            << file.toStdString();
}

TEST_F(TreeMatchesPlistlibTest, GeneratedListsShowWhatPlistlibReads)
{
    const QString folder = work.filePath(QStringLiteral("lists"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Hand-made lists, one for each kind of text the tree must get right,
    // and random ones in both serialisations (UIDs in the binary ones).
    const QStringList names = RunPython({kChecker, QStringLiteral("cases"), folder});
    ASSERT_GE(names.size(), 10);
    RunPython({kPeer, QStringLiteral("generate"), QStringLiteral("1414"), QStringLiteral("25"), folder});
    const QStringList files = ListsIn(folder, {QStringLiteral("*.plist"), QStringLiteral("*.xml"), QStringLiteral("*.bin")});
    ASSERT_EQ(files.size(), names.size() + 50);
    const Outcome out = CompareWithPlistlib(files);
    EXPECT_TRUE(out.refused.isEmpty()) << out.refused.join(' ').toStdString() << ": " << prompt.LastMessage().toStdString();
    for (qsizetype k = 0; k < out.lines.size() && k < out.files.size(); ++k)
        EXPECT_EQ(out.lines[k].toStdString(), "ok") << out.files[k].toStdString();
}
