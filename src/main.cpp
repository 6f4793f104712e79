// Program entry: the command line converts and exits; fewer than two words open the window;
// --lsp serves an editor.
#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/lsp/server.h"
#include "platform/stdio.h"

#ifdef VIVIVAV_HAVE_GUI
#include "app/gui/window_entry.h"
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
