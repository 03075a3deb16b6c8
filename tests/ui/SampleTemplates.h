#pragma once
// Dialog templates used by the widget tests: the alarms dialog's layout (the production
// template).
#include "res/dialogs/Dialog345_Alarms.h"
#include "ui/DialogTemplate.h"

namespace testing_ui
{

using namespace ui;
using ui::style::AlignRight;

inline const DialogTemplate& AlarmsTemplate()
{
    return res::Dialog345_Alarms();
}

} // namespace testing_ui
