#pragma once

#include <QWidget>

class QLineEdit;
struct BookWriteInput;

// Step 4 " 完成": the folder the book is saved to (edt_savepath, "..." to browse, "我的书柜" to
// reset it to the book folder) and "制作".
class TStepFinish : public QWidget
{
    Q_OBJECT
public:
    explicit TStepFinish(QWidget* parent = nullptr);

    QString SaveFolder() const;
    void FillInput(BookWriteInput& input) const;
    // Copies the folder into the maker settings (makerSaveBookPath).
    void StoreSettings() const;

signals:
    void makeRequested();

private:
    QLineEdit* m_savePath = nullptr;
};
