#pragma once

#include "ControlReply.h"
#include "ControlRequest.h"

#include "storage/NoteStore.h"

class MainWindow;

// Carries out the control channel's requests on the running board's main window, by the
// rules of its buttons. A failed save is answered, not shown in a message box: the one
// who asked is at the command line.
class BoardControl
{
public:
    BoardControl(MainWindow& window, const QString& dataDir);

    ControlReply handle(const ControlRequest& request);

private:
    ControlReply saved(ControlReply reply);

    MainWindow& m_window;
    const NoteStore m_notes;
};
