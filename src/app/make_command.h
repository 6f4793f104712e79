// `vivivav --make FILE...`: the window's make action from a terminal.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/settings.h"
#include "core/message_format.h"

namespace vivivav {

// Converts the files as one batch into tmp1.mml … tmpN.mml, then writes, runs, waits for and
// deletes "tekito.bat" (shared with the window: BuildBatch). Each conversion's messages go to
// `err` as it ends, named after its file; the batch writes where this process writes.
// 0 when every file was written and the batch exited 0; otherwise 1 with a line saying which step failed.
int RunMake(const std::vector<std::string>& files, const LoadedSettings& settings, std::ostream& err,
            const MessageStyle& style = {});

}  // namespace vivivav
