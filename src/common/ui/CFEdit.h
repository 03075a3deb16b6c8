#pragma once
// A numeric edit field that carries the count of decimals with which its spin writes values.
#include <QLineEdit>

class CFEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CFEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}

    // 0 to 6; any other count formats with two decimals.
    int m_Decimals = 199;
};
