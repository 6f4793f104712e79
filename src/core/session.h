// State of one program run: the settings, the one-letter macros and the kept registries.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "core/envelope.h"
#include "core/message.h"
#include "core/settings_values.h"

namespace vivivav {

struct Session {
  Settings settings;
  // One text per letter A to Z; empty means the letter is no macro. Lives for the whole run.
  std::array<std::string, 26> LetterMacros;
  // Where the text of each starts in its file (the file of whichever conversion defined it).
  std::array<SourcePlace, 26> LetterMacroPlaces;
  // "@EP", "@MP", "@EN", "@v", "@": kept across the conversions of a batch.
  KeptRegistries kept;
  // Threads that work on the tracks of a conversion; 0 takes VIVIVAV_THREADS, else chooses by the
  // size of the song and the cores. The result is the same for any number.
  size_t workerThreads = 0;
};

}  // namespace vivivav
