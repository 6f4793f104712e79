// Standard input, output and the program's arguments as the core wants them: bytes and UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_write.h"

namespace vivivav {

// The arguments after the program's name, in UTF-8 (on Windows taken from the wide command line,
// since the narrow argv there is in the ANSI code page and loses characters).
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Lets the console show the UTF-8 messages (Windows); nothing elsewhere.
void PrepareConsole();

// Standard input and output carry bytes unchanged from here on (binary mode on Windows): for
// protocols that count bytes.
void UseBinaryStandardStreams();

// Reads the whole of standard input, unchanged (binary mode on Windows); more than
// kMaxTextFileBytes is refused, as for files.
bool ReadStandardInput(std::string& bytes, std::string& error);

// Writes bytes to standard output, unchanged (binary mode on Windows), and flushes.
bool WriteStandardOutput(FileBytes bytes, std::string& error);
inline bool WriteStandardOutput(std::string_view bytes, std::string& error) {
  return WriteStandardOutput(FileBytes{{}, {&bytes, 1}}, error);
}

}  // namespace vivivav
