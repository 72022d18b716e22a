#pragma once

// TFrm_Fonttext: "文字和版式", the maker's text font and page layout. The values it edits define
// the grid text is paged on; they reach the settings only on OK. Lives for one use.

#include "fontlayout.h"
#include "skintemplates.h"

#include <functional>

class QActionGroup;
class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class QSlider;
class QSpinBox;
class TQvPanel;

// The two pages of the preview, scaled: light grey paper, darker text areas.
class TPagePreviewPanel : public QWidget
{
public:
    explicit TPagePreviewPanel(QWidget* parent = nullptr);
    void SetGeometryOfPages(const PagePreviewGeometry& geometry);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PagePreviewGeometry m_geometry;
};

// The sample texts of the font panel: the product's Chinese name for a Chinese font, else its
// Latin name.
inline constexpr char kFontSampleChinese[] = "Tavio 电子书";
inline constexpr char kFontSampleLatin[] = "Tavio eBook";

// The fonts the combo offers: the system's font names that have an installed stand-in (宋体,
// 黑体 ...), then the installed families; none whose name begins with "@".
QStringList MakerFontChoices();

class TFrm_Fonttext : public TFrm_SkinDlgTemp
{
    Q_OBJECT
public:
    explicit TFrm_Fonttext(QWidget* parent = nullptr);

    // Puts the values into the controls (a font that is not offered selects the first one) and
    // clears the changed flag.
    void FillFromValues(const FontLayoutValues& values);
    FontLayoutValues Values() const;
    bool Changed() const { return m_changed; }

    void ApplyLayoutPreset(int widthClass, int sizeClass);
    void RefreshFontDemo();
    void RefreshPagePreview();
    // What the colour dialog's OK does: the panel takes the colour (the flag stays).
    void SetFontColor(TColor colour);
    TColor FontColor() const { return m_colour; }

    QComboBox* cmb_font = nullptr;
    QSpinBox* spn_fontsize = nullptr;
    QPushButton* Pnl_FontColor = nullptr;
    QCheckBox* chk_fontbold = nullptr;
    QCheckBox* Chk_Antialias = nullptr;
    QSpinBox* spn_lineju = nullptr;
    QSpinBox* spn_py = nullptr;
    QSpinBox* spn_px = nullptr;
    QSpinBox* spn_roll = nullptr;
    QSlider* Slider_pw = nullptr;
    QSpinBox* Spn_PW2 = nullptr;
    QSlider* slider_ph = nullptr;
    QSpinBox* Spn_PH2 = nullptr;
    QCheckBox* chk_vert = nullptr;
    QCheckBox* chk_right2left = nullptr;
    QPushButton* btn_preset = nullptr; // 选用默认版式
    QMenu* PresetMenu = nullptr; // items tagged 1 to 9 (QAction::data)
    QActionGroup* PresetGroup = nullptr;
    TQvPanel* pnl_demo = nullptr;
    TPagePreviewPanel* pnl_preview = nullptr;
    QPushButton* btn_ok = nullptr;
    QPushButton* btn_cancel = nullptr;

private:
    void markChanged() { m_changed = true; }

    TColor m_colour = 0;
    bool m_changed = false;
};

// OK of the dialog, on the settings in TavioSet: stores and saves as the outcome says, calls
// repage between storing the layout and taking the colour when the pages are to be rebuilt, and
// asks the question through a message box.
FontTextAction EvaluateFontText(
    const TFrm_Fonttext& dialog, bool hasPages, const std::function<void()>& repage);

// "文字": creates, fills, shows and evaluates the dialog. False when cancelled.
bool AFontTextExecute(QWidget* parent, bool hasPages, const std::function<void()>& repage);
