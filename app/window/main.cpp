// Entry point: the DPI step, then the one window until it is closed.
#include <QApplication>
#include <cstdio>

#include "app/window/app.h"
#include "app/window/app_icon.h"
#include "app/window/dpi_awareness.h"
#include "codec/hex_codec.h"

int main(int argc, char* argv[]) {
  // Must come before the first window exists, or Windows has already scaled
  // the process as DPI-unaware.
  tavrolin::enable_system_dpi_awareness();
  // A kernel set forced by name that cannot be had is worth a line to
  // whoever set the variable; the program runs on regardless.
  if (!tavrolin::kernel_set_refusal().empty())
    std::fprintf(stderr, "tavrolin: %s\n",
                 tavrolin::kernel_set_refusal().c_str());

  QApplication application(argc, argv);
  QApplication::setWindowIcon(tavrolin::app_icon());
  tavrolin::App window;
  window.show();
  return QApplication::exec();
}
