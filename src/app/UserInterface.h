#pragma once
// The one narrow seam through which Qt-free code reaches the user interface: progress and status
// texts, the view's recording start and stop, refreshing screens. The application installs its
// implementation; the default does nothing, so that tests and tools run without a window.
// Qt-free code never waits on the user through it.
#include <string>

class IUserInterface
{
public:
    virtual ~IUserInterface() = default;

    // Whether the application has a view to show progress and status in.
    virtual bool HasView() { return false; }
    // Progress in the status bar: the text of a string id and a percentage 0 to 100.
    virtual void ShowProgressStatus(unsigned /*stringId*/, float /*percent*/) {}
    // The message pane of the status bar (UTF-8).
    virtual void SetStatusText(const std::string& /*text*/) {}

    // Message box icons and the answers a box gives.
    static constexpr unsigned kIconNone = 0x00;
    static constexpr unsigned kIconExclamation = 0x30;
    static constexpr unsigned kIconInformation = 0x40;
    static constexpr int kAnswerOk = 1;
    // Shows a message (UTF-8) with an icon and gives the answer; the default shows nothing and
    // answers OK.
    virtual int ShowMessageBox(const std::string& /*text*/, unsigned /*icon*/) { return kAnswerOk; }
};

// The installed interface; a do-nothing one until the application sets its own.
IUserInterface& GetUserInterface();
// Installs an interface (nullptr restores the do-nothing one). The caller keeps ownership.
void SetUserInterface(IUserInterface* ui);
