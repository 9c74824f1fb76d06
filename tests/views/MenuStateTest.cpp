// What the menus offer follows what the commands can do, through the
// frame's own update at idle time: a menu inside a menu opens only while one
// of its items is enabled, and the languages are one choice like the skins.
#include "ViewFixture.h"

#include "PlistTreeModel.h"
#include "StructureView.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QTreeView>

namespace {

class MenuStateTest : public ViewTest {
protected:
    void SetUp() override { Open(QStringLiteral("Settings.xml.plist")); }

    QAction *Item(unsigned id) const { return run->Frame()->CommandAction(id); }
    // The menu of the menu bar, at any depth, that holds the command.
    QMenu *MenuHolding(unsigned id) const
    {
        for (QMenu *menu : run->Frame()->menuBar()->findChildren<QMenu *>())
            if (menu->actions().contains(Item(id)))
                return menu;
        return nullptr;
    }
    // The menu that menu opens from.
    QMenu *Outer(QMenu *menu) const
    {
        for (QMenu *outer : run->Frame()->menuBar()->findChildren<QMenu *>())
            if (outer->actions().contains(menu->menuAction()))
                return outer;
        return nullptr;
    }
};

} // namespace

TEST_F(MenuStateTest, ASubmenuIsEnabledOnlyWhileOneOfItsItemsIs)
{
    QMenu *changeType = MenuHolding(ID_TREE_TYPE_FIRST);
    ASSERT_NE(changeType, nullptr);
    QMenu *structure = Outer(changeType);
    ASSERT_NE(structure, nullptr);
    QMenu *edit = Outer(structure);
    ASSERT_NE(edit, nullptr);
    QMenu *skins = MenuHolding(ID_SKIN_FIRST);
    ASSERT_NE(skins, nullptr);

    // On the XML page no tree command can act.
    for (unsigned id = ID_TREE_TYPE_FIRST; id <= ID_TREE_TYPE_LAST; ++id)
        EXPECT_FALSE(Item(id)->isEnabled()) << id;
    EXPECT_FALSE(changeType->menuAction()->isEnabled());
    EXPECT_FALSE(structure->menuAction()->isEnabled());
    EXPECT_TRUE(edit->menuAction()->isEnabled());
    EXPECT_TRUE(skins->menuAction()->isEnabled());

    // A value chosen in the tree can change its type.
    Container()->m_wndTabControl.setCurrentIndex(1);
    Settle();
    CStructureView *view = Container()->GetStructureView();
    ASSERT_NE(view, nullptr);
    const QModelIndex count = view->Model()->IndexOfPath({QStringLiteral("根"), QStringLiteral("Version")});
    ASSERT_TRUE(count.isValid());
    view->Tree()->setCurrentIndex(count);
    Settle();
    EXPECT_TRUE(Item(ID_TREE_TYPE_FIRST)->isEnabled());
    EXPECT_TRUE(changeType->menuAction()->isEnabled());
    EXPECT_TRUE(structure->menuAction()->isEnabled());

    // Back on the XML page it closes again.
    Container()->m_wndTabControl.setCurrentIndex(0);
    Settle();
    EXPECT_FALSE(changeType->menuAction()->isEnabled());
    EXPECT_FALSE(structure->menuAction()->isEnabled());
}

TEST_F(MenuStateTest, TheLanguagesAreOneRadioGroupLikeTheSkins)
{
    QAction *chinese = Item(ID_LANGUAGE_CHINESE);
    QAction *english = Item(ID_LANGUAGE_ENGLISH);
    QActionGroup *group = chinese->actionGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(english->actionGroup(), group);
    EXPECT_NE(group, Item(ID_SKIN_FIRST)->actionGroup());
    // Drawn with radio marks, as the skins are: the menu draws an item of
    // an exclusive group so.
    EXPECT_TRUE(group->isExclusive());
    EXPECT_EQ(group->exclusionPolicy(), Item(ID_SKIN_FIRST)->actionGroup()->exclusionPolicy());
    EXPECT_TRUE(chinese->isCheckable());
    EXPECT_TRUE(chinese->isChecked());
    EXPECT_FALSE(english->isChecked());
    // The language's mark does not take the skin's.
    int skinsChecked = 0;
    for (unsigned id = ID_SKIN_FIRST; id < ID_SKIN_CUSTOM; ++id)
        skinsChecked += Item(id)->isChecked() ? 1 : 0;
    EXPECT_EQ(skinsChecked, 1);
}
