#pragma once

#include "skintemplates.h"
#include "toc.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

// "自动编制目录": the options of the automatic table of contents, with a live sample of the
// lines it would take. Exists only for one run.
class TFrm_makeindex : public TFrm_SkinDlgTemp
{
    Q_OBJECT
public:
    explicit TFrm_makeindex(QWidget* parent = nullptr);

    // Puts stored options into the controls as the boxes' own handlers would: word suffixes are
    // set first, so punctuation suffixes win when both are stored on.
    void LoadTocDialog(const TocOptions& options);
    // The options as the controls hold them (prefix and suffix cut when stored in the settings).
    TocOptions StoreTocDialog() const;
    void RefreshTocSample();
    // The prefix combo's text; "无" reads as no prefix.
    AnsiString GetTocPrefix() const;

    QComboBox* cmb_Prefix = nullptr;
    QCheckBox* chk_LNumber = nullptr;
    QCheckBox* chk_SNumber = nullptr;
    QCheckBox* Chk_LLNumber = nullptr;
    QGroupBox* Grp_suffix = nullptr;
    QCheckBox* Chk_suffix = nullptr;
    QLineEdit* Edt_suffix = nullptr;
    QCheckBox* chk_suffix2 = nullptr;
    QLineEdit* edt_suffix2 = nullptr;
    QCheckBox* Chk_ClearOldIndex = nullptr;
    QRadioButton* rad_exact = nullptr;
    QRadioButton* rad_fuzzy = nullptr;
    QPlainTextEdit* mem_sample = nullptr;
    QLabel* lbl_plus = nullptr;

private:
    void suffixToggled(QCheckBox* which, bool on);
    void suffixEdited(const QString& text);

    QList<AnsiString> m_suffixWords;
    bool m_loading = false;
};

// The help page of the dialog, under the product web host (a setting; empty: no link target).
inline constexpr char kMakeIndexHelpPath[] = "/vq/bbs/dispbbs.asp?boardid=3&Id=379";

class TMakerPrompt;
// "自动编目录" with the dialog (flag 1): shows it, and on OK runs, reports through prompt and
// stores the options in the settings. Returns the hits, or -1 when the dialog was cancelled.
int MakeAutoIndexWithDialog(TPageList& list, TMakerPrompt& prompt, QWidget* parent);
