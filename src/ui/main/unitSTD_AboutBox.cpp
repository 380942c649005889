/*
 * Fills a fixed-size dialog with the version texts and up to one label per configured link, and
 * opens a link when its label is clicked. The constructor stores the link texts in m_links; a
 * click passes only the index to OpenLink(), which has LinkUrl() turn the stored text into a URL
 * and hands that to the replaceable opener or to the desktop. The opener is shared by the whole
 * program, not kept per dialog.
 */
#include "unitSTD_AboutBox.h"

#include "unitConfig_Directories.h"
#include "unitCore_IniFile.h"
#include "unitCore_StringTable.h"
#include "unitCore_SystemLocale.h"
#include "unitCore_SystemVersion.h"
#include "unitRES_controls.h"
#include "unitSystemConfig.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>

namespace {
QString Str(int number) { return ResString(number); }

// The static local is created on the first call, so SetUrlOpener() can be called before any box
// exists. It starts empty, and an empty function means the desktop's handler.
std::function<bool(const QUrl&)>& Opener()
{
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

QString ProductName() { return GetSystemVersion() ? GetSystemVersion()->ProductName() : QStringLiteral("Vorlane"); }
}  // namespace

void TSTD_AboutBox::SetUrlOpener(std::function<bool(const QUrl&)> opener) { Opener() = std::move(opener); }

// Both return paths give three entries in the order web, first mail, second mail; without a
// configuration these are the default strings.
QStringList TSTD_AboutBox::ConfiguredLinks()
{
    QStringList links{Str(201), Str(202), Str(203)};
    TSystemConfig* config = GetSystemConfig();
    if (!config) return links;
    const QString file = QDir(config->Directories()->Directory(TConfigItemDirectories::kRun)).filePath(QStringLiteral("About.ini"));
    TIniFile ini(file);
    const char* keys[3] = {"Web", "Mail1", "Mail2"};
    // The default passed in is the string already at links[i], so a key absent from the file keeps
    // it.
    for (int i = 0; i < 3; ++i) links[i] = ini.ReadString(QStringLiteral("About"), QString::fromLatin1(keys[i]), links[i]).trimmed();
    return links;
}

// Mail is looked for before web, so a text holding both prefixes opens as mail. The time is a
// parameter, which makes the result depend on the caller's clock and not on the moment of the
// call.
QUrl TSTD_AboutBox::LinkUrl(const QString& text, const QDateTime& now)
{
    const QString t = text.trimmed();
    const int mail = t.indexOf(QLatin1String("mailto:"), 0, Qt::CaseInsensitive);
    if (mail >= 0) {
        // Words before the prefix and everything from the next space on are dropped, so the
        // setting may hold some text around the address.
        QUrl url(t.mid(mail).section(QLatin1Char(' '), 0, 0));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("subject"), Str(204) + QStringLiteral(" '") + ProductName() + QLatin1Char('\''));
        query.addQueryItem(QStringLiteral("body"), QStringLiteral("System DateTime---> ") + now.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
        // Replaces any query that the configured text itself carried.
        url.setQuery(query);
        return url;
    }
    const int web = t.indexOf(QLatin1String("https://"), 0, Qt::CaseInsensitive);
    if (web >= 0) return QUrl(t.mid(web).section(QLatin1Char(' '), 0, 0));
    // A text with neither prefix gives an empty URL, which OpenLink() refuses with false.
    return {};
}

bool TSTD_AboutBox::OpenLink(int index)
{
    if (index < 0 || index >= m_links.size()) return false;
    const QUrl url = LinkUrl(m_links[index], QDateTime::currentDateTime());
    if (!url.isValid() || url.isEmpty()) return false;
    return Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
}

TSTD_AboutBox::TSTD_AboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("STD_AboutBox"));
    setWindowTitle(Str(167));
    const auto version = GetSystemVersion();
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 8);
    grid->setHorizontalSpacing(12);
    auto* icon = new QLabel(this);
    QPixmap picture;
    if (RES_controls()->LoadPNG(QStringLiteral("MAINICON"), picture)) icon->setPixmap(picture);
    auto* name = new QLabel(version ? version->InternalName() : QStringLiteral("Vorlane"), this);
    name->setObjectName(QStringLiteral("lblInternalName"));
    QFont big = name->font();
    big.setPointSize(32);
    big.setBold(true);
    name->setFont(big);
    QPalette blue = name->palette();
    blue.setColor(QPalette::WindowText, QColor(66, 133, 244));
    name->setPalette(blue);
    grid->addWidget(icon, 0, 0, Qt::AlignTop);
    grid->addWidget(name, 0, 1, 1, 2);
    const QString values[4] = {
        version ? version->System() : QString(), version ? version->SubSystem() : QString(),
        version ? QStringLiteral("v") + version->ProductVersion() + QStringLiteral(" (") + version->FileVersion() + QLatin1Char(')') : QString(),
        version ? version->LegalCopyright() : QString()};
    // Captions 9001 to 9004 pair with values[0] to values[3] in grid rows 1 to 4; a new value
    // needs a caption string and moves the rows below.
    for (int i = 0; i < 4; ++i) {
        auto* caption = new QLabel(Str(9001 + i), this);
        auto* value = new QLabel(values[i], this);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(caption, 1 + i, 1);
        grid->addWidget(value, 1 + i, 2);
    }
    m_links = ConfiguredLinks();
    for (int i = 0; i < m_links.size(); ++i) {
        QString shown = m_links[i];
        // Cuts the 7 characters of the prefix from the shown text only. m_links keeps them,
        // because LinkUrl() recognizes a mail link by them.
        if (shown.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) shown = shown.mid(7);
        // The label is rich text, so the setting is escaped to show as plain characters. The "#"
        // is a dummy target that makes linkActivated fire; the real one is found through the
        // index.
        auto* link = new QLabel(QStringLiteral("<a href=\"#\">") + shown.toHtmlEscaped() + QStringLiteral("</a>"), this);
        link->setObjectName(QStringLiteral("lblLink") + QString::number(i + 1));
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        connect(link, &QLabel::linkActivated, this, [this, i] { OpenLink(i); });
        // Three links take rows 5 to 7, just above the button in row 8.
        grid->addWidget(link, 5 + i, 1, 1, 2);
    }
    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("_BTNOK"));
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    grid->addLayout(row, 8, 0, 1, 3);
    PrepareForm(this);
    // The dialog keeps the size its contents ask for, and the user cannot resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
}
