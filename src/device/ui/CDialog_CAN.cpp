/*
 * Loads a device's configuration block, shows its CAN bytes in the controls and writes the block
 * back with those bytes replaced. OnInitDialog follows the chain from device record to port holder
 * to port, and a missing link or failed read ends the dialog as cancelled before it is shown. OnOK
 * checks the input first, then contacts the device again, reads a fresh block, changes it and
 * writes it. The device record receives the block only after the write has succeeded.
 */
#include "device/ui/CDialog_CAN.h"

#include "common/ui/CFEdit.h"
#include "device/CanConfig.h"
#include "device/PortHolder.h"
#include "device/SerialPort_Velmarist.h"
#include "logdata/FileStructDevice.h"
#include "logdata/FileStructHeaders.h"
#include "res/StringTable.h"
#include "res/dialogs/DeviceDialogTemplates.h"
#include "ui/MessageBox.h"
#include "ui/NumberField.h"

#include <QComboBox>
#include <algorithm>

CDialog_CAN::CDialog_CAN(QWidget* parent) : ui::Dialog(res::dialogs::CanTemplate(), parent)
{
    BindControl(1936, m_IdEdit);
    BindControl(1937, m_RateEdit);
    Map().Command(1939, [this] { SetDefaults(); });
}

void CDialog_CAN::EndFromInit(int result)
{
    // A dialog ended in its initialisation returns that result without showing.
    EndDialog(result);
}

// Pads to four hex digits, so 0x7F shows as 007F. That fits the edit's length of 4 and the two
// bytes that OnOK parses from it.
void CDialog_CAN::ShowIdentifier(std::uint16_t identifier)
{
    SetDlgItemText(1936, ui::FormatQ("%04X", static_cast<unsigned>(identifier)));
}

bool CDialog_CAN::OnInitDialog()
{
    ui::Dialog::OnInitDialog();
    m_DeviceRecord = nullptr;
    m_PortHolder = nullptr;
    m_Port = nullptr;
    if (m_DeviceList && m_DeviceIndex >= 0 &&
        static_cast<std::uint32_t>(m_DeviceIndex) < m_DeviceList->DeviceCount())
        m_DeviceRecord = m_DeviceList->GetDevice(m_DeviceIndex);
    if (m_DeviceRecord)
        m_PortHolder = m_DeviceRecord->GetPortHolder();
    if (m_PortHolder)
        m_Port = m_PortHolder->port;
    // Covers every broken link at once, since m_Port stays null unless list, index, record and
    // holder were all good.
    if (!m_Port)
    {
        EndFromInit(ui::IDCANCEL);
        return false;
    }

    if (m_IdEdit)
        m_IdEdit->setMaxLength(4);
    if (m_RateEdit)
        m_RateEdit->setMaxLength(3);
    auto* speed = Item<QComboBox>(1938);
    if (speed)
    {
        speed->clear();
        for (unsigned id = res::StringIdBase(1956); id <= 1959; ++id)
            speed->addItem(ui::LoadText(id));
    }

    if (m_Port->MakeInitialContact(nullptr) != 1)
    {
        EndFromInit(ui::IDCANCEL);
        return false;
    }
    const int got = m_Port->ReadConfigBlock(m_ConfigBlock.data());
    // Sent before the length is tested, so the device gets it after a failed read too. OnOK does
    // the same after its write.
    m_Port->SendCommandChar('1');
    if (got != SerialPort_Velmarist::kConfigBlockSize)
    {
        EndFromInit(ui::IDCANCEL);
        return false;
    }

    if (speed)
    {
        const int index = m_ConfigBlock[kCanSpeedOffset];
        // A speed byte with no entry in the combo leaves it without a selection instead of showing
        // a wrong speed.
        speed->setCurrentIndex(index < speed->count() ? index : -1);
    }
    // The identifier is stored as two bytes: high 0x01 and low 0x23 give 1 * 256 + 35 = 291, shown
    // as 0123.
    ShowIdentifier(static_cast<std::uint16_t>(m_ConfigBlock[kCanIdHighOffset] * 256 +
                                              m_ConfigBlock[kCanIdLowOffset]));
    SetDlgItemInt(1937, m_ConfigBlock[kCanRateOffset]);
    if (m_RateEdit && CanRateIsFixed(m_DeviceRecord->TypeCode()))
        m_RateEdit->setReadOnly(true);
    // Only the lowest bit of the format byte decides between standard and extended; the other bits
    // are ignored here.
    const bool extended = (m_ConfigBlock[kCanIdFormatOffset] & 0x01) != 0;
    CheckDlgButton(1954, !extended);
    CheckDlgButton(1955, extended);
    return true;
}

// Each failure shows a message and leaves the dialog open with the input intact. Identifier and
// rate are checked before the port is used, so bad input causes no traffic to the device.
void CDialog_CAN::OnOK()
{
    const bool extended = IsDlgButtonChecked(1955);
    std::uint8_t id[2] = {0, 0};
    // Two bytes must parse, and the high one has a limit that depends on the format, so an
    // identifier accepted as extended can be refused as standard.
    if (!ParseHexBytes(GetDlgItemText(1936).toStdString(), 2, id) ||
        id[0] > CanIdHighLimit(extended))
    {
        ui::MessageBoxId(res::StringId(2708), ui::MsgIcon::Error, ui::MsgButtons::Ok, this);
        return;
    }
    const std::optional<double> typedRate =
        ui::ParseNumberText(GetDlgItemText(1937), ui::NumberKind::Integer,
                            ui::NumberRange{kCanRateMinimum, kCanRateMaximum});
    if (!typedRate)
    {
        ui::MessageBoxId(res::StringId(2707), ui::MsgIcon::Error, ui::MsgButtons::Ok, this);
        return;
    }
    const int rate = static_cast<int>(*typedRate);
    if (!m_Port || m_Port->MakeInitialContact(nullptr) != 1)
    {
        ui::MessageBoxId(res::StringId(2660), ui::MsgIcon::Exclamation, ui::MsgButtons::Ok, this);
        return;
    }
    // A failed read keeps the block read at opening.
    std::uint8_t fresh[SerialPort_Velmarist::kConfigBlockSize] = {};
    // The block is read again so that the bytes this dialog does not edit go back as the device
    // holds them now. Reading into a separate buffer keeps a partial read from spoiling
    // m_ConfigBlock.
    if (m_Port->ReadConfigBlock(fresh) == SerialPort_Velmarist::kConfigBlockSize)
        std::copy(fresh, fresh + sizeof fresh, m_ConfigBlock.begin());
    auto* speed = Item<QComboBox>(1938);
    const int selection = speed ? speed->currentIndex() : -1;
    m_ConfigBlock[kCanIdFormatOffset] = extended ? 1 : 0;
    m_ConfigBlock[kCanIdHighOffset] = id[0];
    m_ConfigBlock[kCanIdLowOffset] = id[1];
    m_ConfigBlock[kCanSpeedOffset] = static_cast<std::uint8_t>(selection & 0xFF);
    m_ConfigBlock[kCanRateOffset] = static_cast<std::uint8_t>(rate);

    const int written =
        m_Port->WriteConfigBlock(m_ConfigBlock.data(), SerialPort_Velmarist::kConfigBlockSize);
    m_Port->SendCommandChar('1');
    if (!written)
    {
        // The record keeps only a block the device acknowledged.
        ui::MessageBoxId(res::StringId(2660), ui::MsgIcon::Exclamation, ui::MsgButtons::Ok, this);
        return;
    }
    // The record is given the same bytes that were written, so it agrees with the device.
    if (m_DeviceRecord)
        m_DeviceRecord->SetConfigBlock(SerialPort_Velmarist::kConfigBlockSize,
                                       m_ConfigBlock.data());
    EndDialog(ui::IDOK);
}

void CDialog_CAN::SetDefaults()
{
    // Without a record, type 0 is used to look up the defaults. Nothing is sent from here; the
    // values reach the device through OnOK.
    const std::int32_t type = m_DeviceRecord ? m_DeviceRecord->TypeCode() : 0;
    const CanDefaults d = GetCanDefaults(type);
    CheckDlgButton(1954, true);
    CheckDlgButton(1955, false);
    ShowIdentifier(d.identifier);
    SetDlgItemInt(1937, d.rate);
    if (m_RateEdit && CanRateIsFixed(type))
        m_RateEdit->setReadOnly(true);
    if (auto* speed = Item<QComboBox>(1938))
        speed->setCurrentIndex(1);
}
