/*
 * Offers the book-kind choice as two radio buttons with ids 0 and 1, a plain-text description of
 * the chosen kind, and buttons that open site pages or ask the window for its about box. The
 * user's click on a radio reaches the window only through typeClicked. SetType sets the choice
 * from code, and Type and FillInput read it back as 0 or 1.
 */
#include "steptype.h"

#include "bookwriter.h"
#include "programstart.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Forum boards of the product's web site; without a host set, the user is told.
void OpenBoard(const char* board)
{
    // The board id goes into the query as "boardid=" followed by the given digits, on the same
    // forum path for every board button.
    OpenSitePage(QStringLiteral("/vq/bbs/index.asp"), QStringLiteral("boardid=") + QLatin1String(board));
}

QPushButton* LinkButton(QWidget* parent, const QString& caption, const char* name)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

TStepType::TStepType(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Tab_type"));
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("书籍类型"), this);
    auto* boxLayout = new QVBoxLayout(box);
    // Each radio's id is its index in types, so id 0 is the novel kind and id 1 the comic kind;
    // SetType, Type and FillInput all rely on that order.
    m_types = new QButtonGroup(this);
    m_types->setObjectName(QStringLiteral("Rad_makeType"));
    const QStringList types { QStringLiteral("小说类"), QStringLiteral("漫画类") };
    for (int i = 0; i < types.size(); ++i) {
        auto* radio = new QRadioButton(types[i], box);
        radio->setObjectName(QStringLiteral("Rad_makeType%1").arg(i));
        m_types->addButton(radio, i);
        boxLayout->addWidget(radio);
    }
    layout->addWidget(box);
    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("Lab_booktype"));
    // Plain text keeps the description literal, and its \r\n pairs break it into lines.
    m_description->setTextFormat(Qt::PlainText);
    m_description->setWordWrap(true);
    layout->addWidget(m_description);
    auto* links = new QHBoxLayout();
    auto* about = LinkButton(this, QStringLiteral("关于Bindra"), "btn_about");
    auto* home = LinkButton(this, QStringLiteral("访问Tavio主页"), "btn_home");
    auto* forum = LinkButton(this, QStringLiteral("访问Tavio论坛"), "btn_forum");
    links->addWidget(about);
    links->addWidget(home);
    links->addWidget(forum);
    links->addStretch(1);
    layout->addLayout(links);
    auto* more = LinkButton(
        this, QStringLiteral("获得更多的素材(皮肤、纸张、桌布、书签、工具栏和背景音乐)..."), "btn_material");
    auto* help = LinkButton(this, QStringLiteral("获得帮助教程"), "btn_help");
    auto* boards = new QHBoxLayout();
    boards->addWidget(more);
    boards->addWidget(help);
    boards->addStretch(1);
    layout->addLayout(boards);
    layout->addStretch(1);
    connect(more, &QPushButton::clicked, this, [] { OpenBoard("11"); });
    connect(help, &QPushButton::clicked, this, [] { OpenBoard("3"); });
    connect(about, &QPushButton::clicked, this, &TStepType::aboutRequested);
    connect(home, &QPushButton::clicked, this, [] { OpenHomePage(); });
    connect(forum, &QPushButton::clicked, this, [] { OpenForumPage(); });
    // idClicked fires only on user clicks, so typeClicked carries the user's choice and not the
    // one SetType makes.
    connect(m_types, &QButtonGroup::idClicked, this, &TStepType::typeClicked);
}

void TStepType::SetType(int type)
{
    // A programmatic check fires no idClicked: the window is not asked again.
    m_types->button(type == 1 ? 1 : 0)->setChecked(true);
    m_description->setText(type != 1
            ? QStringLiteral("小说类书籍\r\n适合于小说、文学等以为主的书籍。可以加入图片素材。\r\n\r\n"
                             "书籍尺寸和版式可自行定制。")
            : QStringLiteral("漫画类书籍\r\n适合于漫画、连环画等画册类书籍。只能使用图片素材。\r\n\r\n"
                             "书籍尺寸以首张图片尺寸为准"));
}

int TStepType::Type() const
{
    // checkedId is -1 before any radio is checked, and that maps to 0, the novel kind.
    return m_types->checkedId() == 1 ? 1 : 0;
}

void TStepType::FocusType()
{
    // Type returns only 0 or 1, so button() finds a radio here.
    m_types->button(Type())->setFocus();
}

void TStepType::FillInput(BookWriteInput& input) const
{
    input.bookKind = Type() == 1 ? BookKind::Comic : BookKind::Novel;
}
