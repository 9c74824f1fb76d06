#include "MainFrame.h"

#include "Bitmaps.h"
#include "CommandBars.h"
#include "ControlSkin.h"
#include "CustomizeSheet.h"
#include "HyperLink.h"
#include "KeyboardLocks.h"
#include "Profile.h"
#include "ReBar.h"
#include "ResourceManager.h"
#include "ScintillaWnd.h"
#include "SkinManager.h"
#include "UserPrompt.h"
#include "WinApp.h"
#include "WindowPlacement.h"
#include "resource.h"

#include <QActionGroup>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

IMPLEMENT_DYNCREATE(CMainFrame)

namespace {

const QString kCommandBars = QStringLiteral("CommandBars");
const QString kSettings = QStringLiteral("Settings");
const QString kRebarState = QStringLiteral("RebarStateInfo");
// The status bar is no command bar and no band: its visibility is kept
// beside theirs, 0 when the user hid it.
const QString kStatusBar = QStringLiteral("StatusBar");
const QString kWindowPosition = QStringLiteral("Window Position");
const QString kSkin = QStringLiteral("Skin");
// "Office2007 水", the look of a first start.
constexpr int kDefaultSkin = 2;
// The discussion forum the picture link leads to.
const QString kForumUrl = QStringLiteral("https://forum.quorvel.example/");

CProfile *profile()
{
    CWinApp *app = AfxGetApp();
    return app ? app->Profile() : nullptr;
}

// A rectangle is reachable when a fair part of it, its top edge included
// (where the user takes hold of a window), lies on some screen.
bool reachable(const QRect &rect)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        const QRect common = area.intersected(rect);
        if (area.top() <= rect.top() && rect.top() < area.bottom()
            && common.width() >= std::min(rect.width(), 100) && common.height() >= std::min(rect.height(), 50))
            return true;
    }
    return false;
}

// A rectangle that is off every screen (a monitor that is gone, a damaged
// value) is brought onto the primary screen, at most as large as it.
QRect onScreen(const QRect &rect)
{
    if (reachable(rect))
        return rect;
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return rect;
    const QRect area = screen->availableGeometry();
    QRect r(QPoint(0, 0), rect.size().boundedTo(area.size()));
    r.moveCenter(area.center());
    return r;
}

} // namespace

CMainFrame::CMainFrame()
{
    resize(900, 700);
    // The window icon, icon 128. Icons have numbers of their own, so they
    // sit in a folder apart from the bitmaps.
    setWindowIcon(LoadResIcon(IDR_MAINFRAME));
    OnCommand(ID_TOOLS_CUSTOMIZE, [this] { OnCustomize(); });
    OnCommandRange(ID_SKIN_FIRST, kLastSkinCommand, [this](unsigned id) { OnSkin(id); });
    OnUpdateCommandRange(ID_SKIN_FIRST, kLastSkinCommand, [this](CCmdUI &ui) { OnUpdateSkin(ui); });
    // The lock panes show their text while the lock is on, as the keyboard
    // has it; where the platform cannot tell, they stay empty.
    const std::pair<unsigned, CKeyboardLocks::Lock> locks[] = {
        {ID_INDICATOR_CAPS, CKeyboardLocks::Caps},
        {ID_INDICATOR_NUM, CKeyboardLocks::Num},
        {ID_INDICATOR_SCRL, CKeyboardLocks::Scroll},
    };
    for (const auto &[id, lock] : locks)
        OnUpdateCommand(id, [lock](CCmdUI &ui) { ui.Enable(CKeyboardLocks::Instance().IsOn(lock)); });

    // The stored skin, before the window is created, so that it is created
    // skinned. Without a skins folder the program stays unskinned.
    m_strSkinFolder = SkinFolder();
    if (m_strSkinFolder.isEmpty()) {
        CSkinManager::Instance().LoadSkin({});
        return;
    }
    ScanCustomSkins();
    CProfile *settings = profile();
    ApplySkin(settings ? settings->GetInt(kSettings, kSkin, kDefaultSkin) : kDefaultSkin);
}

CMainFrame::~CMainFrame() = default;

int CMainFrame::OnCreate(CCreateContext *context)
{
    // 1. The frame's own creation: the client view.
    if (CFrameWnd::OnCreate(context) == -1)
        return -1;

    // 2. The status bar and its panes.
    // The text's form and whether it is a valid list come first.
    SetIndicators({ID_SEPARATOR, ID_INDICATOR_FORM, ID_INDICATOR_CHECK, ID_INDICATOR_POSITION, ID_INDICATOR_OVR,
                   ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL});

    // 3-9. The command bars: menu bar, toolbar with its own 16-colour
    // images, the 32-bit images with alpha that are shown, the shortcuts.
    // Menus always show all their items, and disabled images are drawn
    // greyed by the style, so there are no options to set for either.
    if (!CreateCommandBars())
        return -1;
    CCommandBars *bars = GetCommandBars();
    // The band container first: the bars are made in it.
    m_wndReBar = new CReBar(this);
    m_wndReBar->setObjectName(QStringLiteral("ReBar"));
    setMenuWidget(m_wndReBar);
    bars->SetBarParent(m_wndReBar);
    // The skins are one choice: their items form one radio group, which may
    // also have none checked (a skin index that names no entry).
    m_pSkinGroup = new QActionGroup(this);
    m_pSkinGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (unsigned id = ID_SKIN_FIRST; id < ID_SKIN_CUSTOM; ++id)
        m_pSkinGroup->addAction(CommandAction(id));
    // So are the languages.
    auto *languages = new QActionGroup(this);
    languages->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (unsigned id = ID_LANGUAGE_CHINESE; id <= ID_LANGUAGE_ENGLISH; ++id)
        languages->addAction(CommandAction(id));
    // Every menu the bars build, now and after customising, offers its
    // items to the frame; the skins placeholder goes only into menus.
    bars->SetCreateControlHandler(
        [this](unsigned id, QMenu *menu, QAction *action) { OnCreateControl(id, menu, action); });
    bars->SetDropTest([](const CCommandBars::Control &control, const CCommandBars::Place &place) {
        return control.kind != CCommandBars::Control::Command || control.id != ID_SKIN_CUSTOM
               || CControlSkin::IsDropAllowed(place);
    });
    if (!bars->SetMenu(LoadResString(IDS_MENU_BAR_TITLE), IDR_MAINFRAME))
        return -1;
    QToolBar *toolBar = bars->AddToolBar(LoadResString(IDS_TOOLBAR_TITLE), ID_VIEW_TOOLBAR);
    if (!toolBar || !bars->LoadToolBar(toolBar, IDR_MAINFRAME, IDR_MAINFRAME))
        return -1;
    bars->SetIcons(IDR_MAINFRAME, LoadResBitmap(IDB_TOOLBAR_COLOR), 16, 16);
    bars->SetIcons(IDR_MAINFRAME, LoadResBitmap(IDB_TOOLBAR_LARGE), 32, 32);
    if (const auto *table = LoadResAccelerators(IDR_MAINFRAME))
        bars->SetAccelerators(*table);

    // 10-15. The link, and the bands of the container.
    if (!createBands())
        return -1;

    // The toolbars the user makes get bands of their own, on a row of
    // their own, under their toolbar's id.
    bars->SetToolBarHandler([this](QToolBar *bar, unsigned id, bool added) {
        if (added) {
            m_wndReBar->AddBand(bar, CReBar::BandGripperAlways | CReBar::BandBreak, id);
        } else {
            m_wndReBar->RemoveBand(m_wndReBar->IndexOfChild(bar));
        }
    });

    // 16, 17. The stored layout: bars first, then the bands that hold them.
    if (CProfile *settings = profile()) {
        bars->LoadState(*settings, kCommandBars);
        m_wndReBar->RestoreState(settings->GetString(kCommandBars, kRebarState));
        if (settings->GetInt(kCommandBars, kStatusBar, 1) == 0)
            statusBar()->hide();
    }
    // 18. Colours: Qt hands palette changes to every child by itself.
    return 0;
}

bool CMainFrame::createBands()
{
    m_wndLink = new CHyperLink(this);
    m_wndLink->setObjectName(QStringLiteral("ForumLink"));
    m_wndLink->setAlignment(Qt::AlignCenter);
    m_wndLink->setFixedSize(100, 23);
    m_wndLink->SetURL(kForumUrl);
    m_wndLink->SetOpener([this](const QString &url) { OpenUrl(url, SW_SHOW, QStringLiteral(".htm")); });
    m_bmpLink = LoadResBitmap(IDB_LINK);
    if (m_bmpLink.isNull())
        return false;
    m_wndLink->setPixmap(m_bmpLink);

    CCommandBars *bars = GetCommandBars();
    if (!m_wndReBar->AddBand(bars->GetMenuBar(), CReBar::BandGripperAlways, kMenuBarBandId)
        || !m_wndReBar->AddBand(m_wndLink, CReBar::BandNoGripper | CReBar::BandFixedSize | CReBar::BandFixedBitmap)
        || !m_wndReBar->AddBand(bars->GetToolBar(ID_VIEW_TOOLBAR), CReBar::BandGripperAlways | CReBar::BandBreak,
                                kToolBarBandId))
        return false;
    CReBar::BandInfo link = m_wndReBar->GetBandInfo(1);
    link.minChild = QSize(100, 23);
    link.cx = 100;
    link.idealWidth = 100;
    link.id = kLinkBandId;
    return m_wndReBar->SetBandInfo(1, link);
}

bool CMainFrame::OnClose()
{
    // Customising ends first, so that what it changed is saved below.
    if (m_pCustomize)
        m_pCustomize->close();
    // Layout, placement and skin are written before the document may ask
    // to be saved, so they are kept even when the user cancels there.
    if (CProfile *settings = profile()) {
        if (CCommandBars *bars = GetCommandBars())
            bars->SaveState(*settings, kCommandBars);
        if (m_wndReBar)
            settings->WriteString(kCommandBars, kRebarState, m_wndReBar->SaveState());
        settings->WriteInt(kCommandBars, kStatusBar, statusBar()->isHidden() ? 0 : 1);
        savePlacement();
        settings->WriteInt(kSettings, kSkin, m_nSkin);
    }
    return CFrameWnd::OnClose();
}

void CMainFrame::savePlacement()
{
    CWindowPlacement placement;
    // Minimised counts as normal: the next start should not hide the window.
    placement.showCmd = isMaximized() && !isMinimized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    placement.rcNormalPosition = normalGeometry();
    if (!placement.rcNormalPosition.isValid())
        placement.rcNormalPosition = geometry();
    profile()->WriteBinary(kSettings, kWindowPosition, placement.ToBytes());
}

void CMainFrame::ShowWithSavedPlacement(int)
{
    CWindowPlacement placement;
    placement.showCmd = SW_SHOW;
    if (CProfile *settings = profile())
        if (auto stored = CWindowPlacement::FromBytes(settings->GetBinary(kSettings, kWindowPosition)))
            placement = *stored;
    // A rectangle smaller than the window can be is damaged (or made for
    // another program): the whole record goes, so the window opens where
    // and as a first start would.
    const QSize least = minimumSizeHint().expandedTo(minimumSize());
    if (placement.rcNormalPosition.isValid()
        && (placement.rcNormalPosition.width() < least.width() || placement.rcNormalPosition.height() < least.height())) {
        placement = CWindowPlacement();
        placement.showCmd = SW_SHOW;
    }
    if (placement.rcNormalPosition.isValid())
        setGeometry(onScreen(placement.rcNormalPosition));
    // Only maximised is taken from the record; any other stored command
    // (hidden, minimised, a damaged value) would leave the user without a
    // window to work in, so it shows normally.
    if (placement.showCmd == SW_SHOWMAXIMIZED)
        showMaximized();
    else
        show();
}

bool CMainFrame::OpenUrl(const QString &url, int, const QString &)
{
    // The desktop's own lookup of the user's browser for the address's
    // scheme is what the file-type opener for ".htm" would have found, so
    // there is no second road to try. Only web addresses are handed on: a
    // local path or another scheme would open or run a file instead.
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return UserPrompt().OpenUrl(url);
}

bool CMainFrame::OnCreateControl(unsigned id, QMenu *menu, QAction *action)
{
    if (id != ID_SKIN_CUSTOM)
        return false;
    new CControlSkin(this, menu, action);
    return true;
}

int CMainFrame::ScanCustomSkins()
{
    m_nCustomSkinCount = FindCustomSkins(m_strSkinFolder, m_aCustomSkins);
    return m_nCustomSkinCount;
}

void CMainFrame::ApplySkin(int index)
{
    m_nSkin = index;
    const SkinSource source = SkinSourceOf(index, m_strSkinFolder, m_aCustomSkins, m_nCustomSkinCount);
    // A skin that cannot be loaded leaves skinning off; the user sees the
    // system's look and may choose again.
    CSkinManager::Instance().LoadSkin(source.path, source.scheme);
    CProfile *settings = profile();
    m_styleColours = settings ? ReadStyleColours(*settings, index) : StyleColours();
    for (CScintillaWnd *editor : findChildren<CScintillaWnd *>())
        ApplyEditorScheme(*editor);
    if (GetCommandBars())
        RefreshAfterSkinChange();
}

void CMainFrame::ApplyEditorScheme(CScintillaWnd &editor) const
{
    const CSkinScheme *skin = CSkinManager::Instance().Current();
    ::ApplyEditorScheme(editor, skin ? skin->editor : std::map<QString, QColor>(), m_styleColours);
}

void CMainFrame::KeepStyleColour(int style, quint32 colour)
{
    m_styleColours[style] = colour;
    if (CProfile *settings = profile())
        WriteStyleColours(*settings, m_nSkin, m_styleColours);
}

void CMainFrame::ForgetStyleColour(int style)
{
    if (!m_styleColours.erase(style))
        return;
    if (CProfile *settings = profile())
        WriteStyleColours(*settings, m_nSkin, m_styleColours);
    for (CScintillaWnd *editor : findChildren<CScintillaWnd *>())
        ApplyEditorScheme(*editor);
}

void CMainFrame::RefreshAfterSkinChange()
{
    // Qt hands the new palette and style sheet to every widget; the bars'
    // metrics follow the style sheet, so they are laid out anew, and all of
    // the window is repainted at once rather than piece by piece.
    for (QWidget *child : findChildren<QWidget *>()) {
        child->updateGeometry();
        child->update();
    }
    statusBar()->update();
    update();
}

void CMainFrame::OnSkin(unsigned id)
{
    // A skin the user picks that does not read is refused and named; the
    // look stays the one shown. (At start-up a stored skin that no longer
    // reads just leaves skinning off.)
    const int index = int(id - ID_SKIN_FIRST);
    const SkinSource source = SkinSourceOf(index, m_strSkinFolder, m_aCustomSkins, m_nCustomSkinCount);
    if (!source.path.isEmpty() && !CSkinManager::ReadSkin(source.path, source.scheme)) {
        AfxMessageBox(LoadResString(IDS_SKIN_UNREADABLE).arg(QDir::toNativeSeparators(source.path)),
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    ApplySkin(index);
}

void CMainFrame::OnUpdateSkin(CCmdUI &ui)
{
    ui.Enable(true);
    ui.SetRadio(int(ui.m_nID - ID_SKIN_FIRST) == m_nSkin);
}

void CMainFrame::OnCustomize()
{
    CCommandBars *bars = GetCommandBars();
    if (!bars)
        return;
    // Not modal: while it is open the user works on the bars themselves,
    // dragging commands onto them and their buttons about. The command
    // still returns only once the dialog is closed.
    auto *sheet = new CCustomizeSheet(this, bars);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_pCustomize = sheet;
    QEventLoop loop;
    connect(sheet, &QDialog::finished, &loop, &QEventLoop::quit);
    connect(sheet, &QObject::destroyed, &loop, &QEventLoop::quit);
    sheet->show();
    loop.exec();
}
