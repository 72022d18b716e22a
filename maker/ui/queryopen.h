#pragma once

#include "skintemplates.h"

class QLabel;

// "提示": the book is made. Reports the file name and page count and offers to open the book or
// the folder it is in; what opening means is the caller's (the file association).
class TFrm_query : public TFrm_SkinDlgTemp
{
    Q_OBJECT
public:
    enum Choice { Close, OpenBook, OpenFolder };
    TFrm_query(const QString& report, QWidget* parent = nullptr);
    Choice choice() const { return m_choice; }

    QLabel* Label1 = nullptr;

private:
    Choice m_choice = Close;
};
