#pragma once

#include <QWidget>

class QButtonGroup;
class QLabel;
struct BookWriteInput;

// Step 1 "1. 选择类型 ": the book type (Rad_makeType: 0 novel, 1 comic), its description
// (Lab_booktype) and the links to the about box and the product's web site.
class TStepType : public QWidget
{
    Q_OBJECT
public:
    explicit TStepType(QWidget* parent = nullptr);

    // Shows type as checked without reporting a click, and describes it.
    void SetType(int type);
    int Type() const;
    void FocusType();
    void FillInput(BookWriteInput& input) const;

signals:
    // The user clicked a type; the window decides whether it is taken.
    void typeClicked(int type);
    void aboutRequested();

private:
    QButtonGroup* m_types = nullptr;
    QLabel* m_description = nullptr;
};
