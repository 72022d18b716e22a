#pragma once

#include "ncskinbar.h"
#include "ncskinform.h"

class QVBoxLayout;

// Re-reads only the skin name of the common settings group from the settings file into
// TavioSet.skinname, so a skin chosen in another program is picked up while this program's
// other common settings, possibly changed and not yet saved, stay as they are. Nothing changes
// when the settings file cannot be read.
void ReloadSkinNameSetting();

// The base of every dialog: a non-sizable skinned window with only a close button; Esc in any of
// its controls closes it. Derived dialogs lay out their controls on NcSkinpanel().
class TFrm_SkinDlgTemp : public TNcSkinForm
{
    Q_OBJECT
public:
    explicit TFrm_SkinDlgTemp(QWidget* parent = nullptr);
    ~TFrm_SkinDlgTemp() override;

    // Runs after every skin change with the skin's values; windows that colour their own
    // controls override it and call the inherited one first.
    virtual void SkinApplied(TNcSkinForm* sender, const TskinSet& set);

protected:
    // Installed on the application (key preview): an override sees every object's events and must
    // hand them on to this one.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The base of the programs' main windows: a sizable skinned window with a status bar, NcSBar,
// at the bottom of NcSkinpanel(). Esc does not close it. Derived windows add their controls
// above the status bar through ClientLayout() (or AddClientWidget).
class TFrm_SkinTemp : public TNcSkinForm
{
    Q_OBJECT
public:
    explicit TFrm_SkinTemp(QWidget* parent = nullptr);

    virtual void SkinApplied(TNcSkinForm* sender, const TskinSet& set);

    bool StatusBarVisible() const { return m_statusBarVisible; }
    void SetStatusBarVisible(bool visible);

    TNcSkinInfoBar* NcSBar() const { return m_statusBar; }
    // The panel's layout; the status bar is its last item.
    QVBoxLayout* ClientLayout() const { return m_layout; }
    void AddClientWidget(QWidget* widget, int stretch = 1);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TNcSkinInfoBar* m_statusBar = nullptr;
    QVBoxLayout* m_layout = nullptr;
    bool m_statusBarVisible = true;
};
