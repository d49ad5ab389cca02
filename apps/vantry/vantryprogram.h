#pragma once
#include <memory>

class TFrmVantry;

// The editor program as a whole: the main window, the windows that live for
// the whole run, and every menu item joined to the command that serves it.
// main() makes one; tests make one per case.
class VantryProgram
{
public:
    VantryProgram();
    ~VantryProgram();

    TFrmVantry &window() { return *m_window; }

    struct Windows; // the dialogs created at start, in their creation order
    Windows &windows() { return *m_windows; }

private:
    std::unique_ptr<TFrmVantry> m_window;
    std::unique_ptr<Windows> m_windows;
};
