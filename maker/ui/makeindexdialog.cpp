/*
 * Shows the options for the automatic table of contents and keeps a live sample of the lines they
 * would catch. The constructor builds the controls and wires every change to RefreshTocSample,
 * which rebuilds the sample from StoreTocDialog and shows the suffix group only while a numeral
 * style is checked. LoadTocDialog and StoreTocDialog move a TocOptions into and out of the
 * controls. MakeAutoIndexWithDialog loads the maker settings, runs the dialog and MakeAutoIndex,
 * reports the result, and on OK stores and saves the options.
 */
#include "makeindexdialog.h"

#include "ansistring.h"
#include "bookwriter.h"
#include "programstart.h"
#include "settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

TFrm_makeindex::TFrm_makeindex(QWidget* parent)
    : TFrm_SkinDlgTemp(parent)
{
    SetSkinCaption(U("自动编制目录"));
    auto* layout = new QVBoxLayout(NcSkinpanel());

    auto* prefixGroup = new QGroupBox(U("关键词头"));
    auto* prefixLayout = new QVBoxLayout(prefixGroup);
    cmb_Prefix = new QComboBox;
    cmb_Prefix->setEditable(true);
    // Sized for a prefix the user types, not for the one-character items.
    cmb_Prefix->setMinimumContentsLength(10);
    cmb_Prefix->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // "无" is the entry that GetTocPrefix reads as no prefix.
    cmb_Prefix->addItems({ U("无"), U("第"), U("("), U("[") });
    cmb_Prefix->setCurrentText(U("第"));
    cmb_Prefix->setToolTip(
        U("除列表里的项目，你还可以根据文章的特征自行输入关键词头。\r\n这样可以使编排目录更准确。"));
    prefixLayout->addWidget(cmb_Prefix);
    prefixLayout->addWidget(new QLabel(U("(以上词头可自定义)")));

    auto* numberGroup = new QGroupBox(U("序号"));
    auto* numberLayout = new QVBoxLayout(numberGroup);
    chk_LNumber = new QCheckBox(U("零、一、二、三..."));
    chk_SNumber = new QCheckBox(U("0、1、2、3..."));
    Chk_LLNumber = new QCheckBox(U("零、壹、貳、叁..."));
    numberLayout->addWidget(chk_LNumber);
    numberLayout->addWidget(chk_SNumber);
    numberLayout->addWidget(Chk_LLNumber);

    lbl_plus = new QLabel(U("+"));
    Grp_suffix = new QGroupBox(U("词尾"));
    auto* suffixLayout = new QGridLayout(Grp_suffix);
    Chk_suffix = new QCheckBox(U("使用词尾，包括："));
    Edt_suffix = new QLineEdit;
    Edt_suffix->setToolTip(U("可以输入自定义的词尾。注意格式为：\",某词尾\""));
    auto* defaultSuffix = new QPushButton(U("默认词尾"));
    defaultSuffix->setToolTip(U("重置默认词尾"));
    chk_suffix2 = new QCheckBox(U("使用标点词尾,包括："));
    edt_suffix2 = new QLineEdit;
    edt_suffix2->setReadOnly(true);
    suffixLayout->addWidget(Chk_suffix, 0, 0);
    suffixLayout->addWidget(Edt_suffix, 0, 1);
    suffixLayout->addWidget(defaultSuffix, 0, 2);
    suffixLayout->addWidget(chk_suffix2, 1, 0);
    suffixLayout->addWidget(edt_suffix2, 1, 1, 1, 2);

    auto* row = new QHBoxLayout;
    row->addWidget(prefixGroup);
    row->addWidget(numberGroup);
    row->addWidget(lbl_plus);
    layout->addLayout(row);
    layout->addWidget(Grp_suffix);

    Chk_ClearOldIndex = new QCheckBox(U("自动编排之前，先清除原来的目录"));
    layout->addWidget(Chk_ClearOldIndex);
    auto* caseGroup = new QGroupBox(U("搜索原则"));
    auto* caseLayout = new QVBoxLayout(caseGroup);
    rad_exact = new QRadioButton(U("精确匹配：该行必须以特征字句开头"));
    rad_fuzzy = new QRadioButton(U("模糊匹配：该行中包含特征字句即可"));
    rad_exact->setChecked(true);
    caseLayout->addWidget(rad_exact);
    caseLayout->addWidget(rad_fuzzy);
    layout->addWidget(caseGroup);

    layout->addWidget(new QLabel(U("把有如下特征的行，自动设为目录：")));
    layout->addWidget(new QLabel(U("例如，行中有类似以下的特征字句：")));
    mem_sample = new QPlainTextEdit;
    mem_sample->setReadOnly(true);
    mem_sample->setFixedHeight(90);
    layout->addWidget(mem_sample);

    auto* help = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(U("怎样使用？看看帮助...")));
    help->setObjectName(QStringLiteral("lbl_help"));
    help->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The help link opens a page on the product site instead of following its own href.
    connect(help, &QLabel::linkActivated, this,
        [] { OpenSitePage(QStringLiteral("/vq/bbs/dispbbs.asp"), QStringLiteral("boardid=3&Id=379")); });
    layout->addWidget(help);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(U("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(U("取消"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Any numeral change can hide or show the suffix group, so each one refreshes the sample.
    for (QCheckBox* box : { chk_LNumber, chk_SNumber, Chk_LLNumber })
        connect(box, &QCheckBox::toggled, this, [this] { RefreshTocSample(); });
    connect(cmb_Prefix, &QComboBox::currentTextChanged, this, [this] { RefreshTocSample(); });
    connect(Chk_suffix, &QCheckBox::toggled, this, [this](bool on) { suffixToggled(Chk_suffix, on); });
    connect(chk_suffix2, &QCheckBox::toggled, this, [this](bool on) { suffixToggled(chk_suffix2, on); });
    connect(Edt_suffix, &QLineEdit::textChanged, this, [this](const QString& text) { suffixEdited(text); });
    connect(defaultSuffix, &QPushButton::clicked, this,
        [this] { Edt_suffix->setText(FromAnsi(ToCommaText(ParseCommaText(A(kDefaultTocSuffix))))); });

    // Default options give the controls a consistent state and a first sample even before
    // MakeAutoIndexWithDialog loads the stored ones.
    LoadTocDialog(TocOptions());
}

void TFrm_makeindex::suffixToggled(QCheckBox* which, bool on)
{
    // The two suffix rules exclude each other.
    if (on) {
        // Only switching one rule on clears the other; switching it off leaves the other as it is.
        QCheckBox* other = which == Chk_suffix ? chk_suffix2 : Chk_suffix;
        other->setChecked(false);
    }
    RefreshTocSample();
}

void TFrm_makeindex::suffixEdited(const QString& text)
{
    // An emptied edit refills itself with "章". That setText raises textChanged again with
    // non-empty text, so the word list is parsed on the second pass.
    if (text.isEmpty()) {
        Edt_suffix->setText(U("章"));
        return;
    }
    m_suffixWords = ParseCommaText(ToAnsi(text));
    // During LoadTocDialog the refresh is left to its last step, so loading does not rebuild the
    // sample once per control.
    if (!m_loading)
        RefreshTocSample();
}

AnsiString TFrm_makeindex::GetTocPrefix() const
{
    // Only the prefix is filled in; TocPrefix decides how the combo text reads, such as "无"
    // meaning no prefix.
    TocOptions o;
    o.prefix = ToAnsi(cmb_Prefix->currentText());
    return TocPrefix(o);
}

void TFrm_makeindex::LoadTocDialog(const TocOptions& options)
{
    m_loading = true;
    // The numeral boxes are set before the suffix boxes. Any refresh that runs while no numeral is
    // checked unchecks both suffix boxes, and setting them later keeps the stored values.
    cmb_Prefix->setCurrentText(FromAnsi(options.prefix));
    Chk_LLNumber->setChecked(options.upperNumerals);
    chk_LNumber->setChecked(options.lowerNumerals);
    chk_SNumber->setChecked(options.digits);
    // Word suffixes first: their handler turns the other off, so punctuation wins when both are on.
    Chk_suffix->setChecked(options.useSuffix);
    chk_suffix2->setChecked(options.useSuffix2);
    m_suffixWords = ParseCommaText(options.suffix);
    // Setting the edit runs suffixEdited, which parses the words again while m_loading holds back
    // the refresh.
    Edt_suffix->setText(FromAnsi(ToCommaText(m_suffixWords)));
    QString punctuation;
    // The punctuation edit is read-only and only lists PunctSuffixes, each preceded by two blanks.
    for (const AnsiString& p : PunctSuffixes())
        punctuation += QStringLiteral("  ") + FromAnsi(p);
    edt_suffix2->setText(punctuation);
    (options.caseRule == 1 ? rad_fuzzy : rad_exact)->setChecked(true);
    Chk_ClearOldIndex->setChecked(options.clearOldIndex);
    // m_loading is cleared before the single closing refresh so that later edits refresh the
    // sample again.
    m_loading = false;
    RefreshTocSample();
}

TocOptions TFrm_makeindex::StoreTocDialog() const
{
    TocOptions o;
    o.prefix = ToAnsi(cmb_Prefix->currentText());
    o.upperNumerals = Chk_LLNumber->isChecked();
    o.lowerNumerals = chk_LNumber->isChecked();
    o.digits = chk_SNumber->isChecked();
    o.useSuffix = Chk_suffix->isChecked();
    o.useSuffix2 = chk_suffix2->isChecked();
    o.suffix = ToAnsi(Edt_suffix->text());
    o.caseRule = rad_fuzzy->isChecked() ? 1 : 0;
    o.clearOldIndex = Chk_ClearOldIndex->isChecked();
    return o;
}

void TFrm_makeindex::RefreshTocSample()
{
    const bool anyNumeral = chk_LNumber->isChecked() || chk_SNumber->isChecked() || Chk_LLNumber->isChecked();
    if (!anyNumeral) {
        // The blocker stops suffixToggled from running RefreshTocSample again from inside this
        // call.
        const QSignalBlocker a(Chk_suffix), b(chk_suffix2);
        Chk_suffix->setChecked(false);
        chk_suffix2->setChecked(false);
    }
    Grp_suffix->setVisible(anyNumeral);
    lbl_plus->setVisible(anyNumeral);
    // The sample is built from the controls' current state, so it follows the visibility changes
    // above.
    mem_sample->setPlainText(FromAnsi(TocSampleText(StoreTocDialog())));
}

int MakeAutoIndexWithDialog(TPageList& list, TMakerPrompt& prompt, QWidget* parent)
{
    // Reading the group first makes the dialog start from the options as they are saved, not from
    // values held in memory.
    LoadSettings(kGroupMaker);
    TFrm_makeindex dialog(parent);
    dialog.LoadTocDialog(TocOptionsFromSettings(TavioSet));
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    // The run uses normalized options, while the settings below get the controls' raw options
    // through StoreTocOptions.
    const TocOptions options = NormalizeTocOptions(dialog.StoreTocDialog());
    const int hits = MakeAutoIndex(list, options);
    // Zero hits shows the nothing-found message; one or more shows the done message.
    prompt.message(A(hits < 1 ? kMsgTocNothingFound : kMsgTocDone));
    StoreTocOptions(dialog.StoreTocDialog(), TavioSet);
    // Nothing is stored or saved on cancel, which has already returned -1.
    SaveSettings(kGroupMaker);
    return hits;
}
