#pragma once
// The quick help: one picture over the whole dialog and an OK button.
#include "ui/Dialog.h"

class CDialog_Quick_Help : public ui::Dialog
{
    Q_OBJECT
public:
    explicit CDialog_Quick_Help(QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
};
