// Program entry: the command line converts and exits; fewer than two words open the window;
// --lsp serves an editor.
#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/lsp/server.h"
#include "platform/exe_path.h"
#include "platform/stdio.h"

#ifdef VIVIVAV_HAVE_GUI
#include "app/gui/window_entry.h"
#endif

#ifdef VIVIVAV_WINDOW_PROGRAM
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Starts the window's program in this process's place, with the same words: from beside this
// program (the build tree), else from the folder it is installed in. Returns only when neither
// can be started.
void StartWindowProgram(char** argv) {
  const std::string dir = vivivav::ExecutableDirectory() + "/";
  const std::string beside = dir + VIVIVAV_WINDOW_PROGRAM;
  ::execv(beside.c_str(), argv);
  const std::string installed = dir + VIVIVAV_WINDOW_PLACE + "/" + VIVIVAV_WINDOW_PROGRAM;
  ::execv(installed.c_str(), argv);
  std::fprintf(stderr, "vivivav: the window cannot be started (%s: %s)\n", installed.c_str(), std::strerror(errno));
}

}  // namespace
#endif

#ifdef VIVIVAV_WITH_JEMALLOC
// Read by jemalloc at start-up. A long song's events fill hundreds of megabytes of fresh memory;
// in huge pages that takes a fraction of the page faults, and the time they cost. Few arenas for
// all threads: the source stage and the track pipeline each start new threads, which would
// otherwise each take a fresh arena and fault in fresh pages while the memory freed before lies
// idle in others; with one, the threads' frees wait on each other (measured with bench/run: 4 is
// the best of 1 to 16; with the pipeline, 1, 2 and 8 arenas, no huge pages or no dirty-page
// cache were no better in time and at most 7 % lower in peak memory).
extern "C" const char* malloc_conf;
const char* malloc_conf = "thp:always,metadata_thp:auto,narenas:4";
#endif

int main(int argc, char** argv) {
  try {
    std::vector<std::string> args = vivivav::ProgramArguments(argc, argv);
    vivivav::CliRequest request = vivivav::ParseCommandLine(args);
#ifdef VIVIVAV_HAVE_GUI
    if (request.action == vivivav::CliAction::Window)
      return vivivav::RunWindow(argc, argv, request.windowFiles, request.settings);
#elif defined(VIVIVAV_WINDOW_PROGRAM)
    if (request.action == vivivav::CliAction::Window) StartWindowProgram(argv);  // the usage follows if it fails
#endif
    if (request.action == vivivav::CliAction::LanguageServer) {
      vivivav::lsp::ServerOptions options;
      options.english = request.style.lang == vivivav::Language::English;
      options.settings = request.settings;
      return vivivav::lsp::RunLanguageServer(options);
    }
    vivivav::PrepareConsole();
    return vivivav::RunCommandLine(args, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    // A conversion says this itself; here for what runs around it (standard input, settings, a
    // watch, a batch). Written without building a string, since there is no memory for one.
    std::fputs("vivivav: error: メモリが足りません (out of memory)\n", stderr);
    return 1;
  }
}
