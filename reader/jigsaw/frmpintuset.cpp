/*
 * Builds the jigsaw's settings dialog: spin boxes for columns and rows, a label with the cell
 * count, a thumbnail check box and a close button, all at fixed positions on the skin panel. Each
 * control writes into TavioSet as soon as its value changes, and the count label is worked out
 * again from both spin boxes on every change.
 */
#include "frmpintuset.h"

#include "jigsawtexts.h"
#include "settings.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>

namespace {

// The client size of the dialog; the close button is centred by this width: (272 - 72) / 2 = 100.
constexpr int kClientWidth = 272;
constexpr int kClientHeight = 112;

QSpinBox* MakeGridSpin(QWidget* parent, const char* name, int value, int left)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(kMinJigsawGridSide, kMaxJigsawGridSide);
    // The range is set before the value, so the value is held to the game's limits and not to the
    // spin box's default range. A stored setting out of range shows as the nearest allowed side.
    spin->setValue(ClampJigsawGridSide(value));
    spin->setGeometry(left, 14, 52, 22);
    return spin;
}

} // namespace

TFrm_pintuset::TFrm_pintuset(QWidget* parent)
    : TFrm_SkinDlgTemp(parent)
{
    setObjectName(QStringLiteral("Frm_pintuset"));
    SetSkinCaption(QStringLiteral("设置"));
    setWindowTitle(QStringLiteral("设置"));

    QWidget* panel = NcSkinpanel();
    auto* colLabel = new QLabel(QStringLiteral("横"), panel);
    colLabel->setGeometry(14, 17, 18, 16);
    spn_col = MakeGridSpin(panel, "spn_col", TavioSet.colnum, 32);
    auto* rowLabel = new QLabel(QStringLiteral("竖"), panel);
    rowLabel->setGeometry(96, 17, 18, 16);
    spn_row = MakeGridSpin(panel, "spn_row", TavioSet.rownum, 114);
    lbl_count = new QLabel(panel);
    lbl_count->setObjectName(QStringLiteral("lbl_count"));
    lbl_count->setGeometry(180, 17, 80, 16);

    chk_thumbnail = new QCheckBox(QStringLiteral("显示缩略图提示"), panel);
    chk_thumbnail->setObjectName(QStringLiteral("chk_thumbnail"));
    chk_thumbnail->setGeometry(14, 46, 240, 20);
    chk_thumbnail->setChecked(TavioSet.ShowThumbnail);

    btn_close = new QPushButton(QStringLiteral("关闭"), panel);
    btn_close->setObjectName(QStringLiteral("btn_close"));
    btn_close->setGeometry((kClientWidth - 72) / 2, 78, 72, 24);
    btn_close->setAutoDefault(false);

    // The spin boxes show the clamped grid; the record follows them from the first change on.
    GridChanged();
    // The connections come after the first GridChanged, so merely showing a clamped value writes
    // nothing to the settings.
    connect(spn_col, &QSpinBox::valueChanged, this, [this] {
        TavioSet.colnum = spn_col->value();
        GridChanged();
    });
    connect(spn_row, &QSpinBox::valueChanged, this, [this] {
        TavioSet.rownum = spn_row->value();
        GridChanged();
    });
    connect(chk_thumbnail, &QCheckBox::toggled, this, [](bool on) { TavioSet.ShowThumbnail = on; });
    connect(btn_close, &QPushButton::clicked, this, &TFrm_pintuset::accept);

    SetFixedClientSizeCentred(kClientWidth, kClientHeight);
}

void TFrm_pintuset::GridChanged()
{
    // Rows are passed first and columns second.
    lbl_count->setText(JigsawCellCountText(spn_row->value(), spn_col->value()));
}
