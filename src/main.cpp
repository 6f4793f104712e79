// Program entry: the command line converts and exits; fewer than two words open the window.
#include <iostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "platform/stdio.h"

#ifdef VIVIVAV_HAVE_GUI
#include "app/gui/window_entry.h"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args = vivivav::ProgramArguments(argc, argv);
  vivivav::CliRequest request = vivivav::ParseCommandLine(args);
#ifdef VIVIVAV_HAVE_GUI
  if (request.action == vivivav::CliAction::Window) return vivivav::RunWindow(argc, argv, request.windowFiles);
#endif
  vivivav::PrepareConsole();
  return vivivav::RunCommandLine(args, std::cout, std::cerr);
}
