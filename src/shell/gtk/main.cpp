// dustwick: the desktop program, one window showing the page with a tray icon beside it.
#include "shell/gtk/desktop_program.hpp"

int main(int argc, char** argv) {
    dw::DesktopExit exit = dw::run_desktop(argc, argv);
    return dw::finish_desktop(exit, argv);
}
