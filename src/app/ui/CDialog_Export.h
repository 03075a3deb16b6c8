#pragma once
// The export of the displayed rows as a comma-separated text file: the file name, what the file
// carries (summary, column names, the time column, the channels of which screens), the range of
// rows and a preview of the first rows.
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/Export.h"
#include "ui/Dialog.h"

// The folder of the export file chosen last; empty until one is chosen.
extern std::string g_LastExportDirectory;

class CDialog_Export : public ui::Dialog
{
    Q_OBJECT
public:
    // source: the view's display, null when there is no view.
    explicit CDialog_Export(IExportSource* source, QWidget* parent = nullptr);

    // Reads the controls into the settings and shows the preview.
    void UpdateSettings();
    void OnChooseFile();
    // A click of one of the three time-column radio buttons.
    void OnTimeRadio(int id);

    const ExportSettings& Settings() const { return m_settings; }

    // The export of rows first..last with the dialog's settings, into text or into the open file
    // (exactly one of them); 1, or 0 when there is no view.
    int WriteExport(std::string* text, std::uint32_t first, std::uint32_t last,
                    platform::File* file);
    // Writes text to the file as single bytes; 1, or 0 when either is missing.
    static int WriteChunk(platform::File* file, std::string_view text);

    // The file chooser's filter from the system's "text|pattern|...||" form.
    static QString FileFilter(const QString& pipeList);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::uint32_t RowCount() const;

    IExportSource* m_source;
    ExportSettings m_settings;
};
