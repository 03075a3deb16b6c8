#pragma once
// Asks which of the two fluid temperature sensors (1/8 NPT) is fitted on user input 2, beside a
// picture of both.
#include "ui/Dialog.h"

#include <QImage>
#include <cstdint>

class Dialog_Temperature_Sensor : public ui::Dialog
{
    Q_OBJECT
public:
    static constexpr int kPictureBitmap = 20007;

    explicit Dialog_Temperature_Sensor(QWidget* parent = nullptr);

    // 1 when that sensor was chosen.
    std::int32_t m_Silver = 0;
    std::int32_t m_Gold = 0;

    // The picture of the two sensors side by side, 400 x 260 units with scale pixels each.
    static QImage DrawSensorPicture(int scale = 1);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
};
