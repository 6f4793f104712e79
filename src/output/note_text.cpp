#include "app/conversion.h"
#include "music/note.h"

namespace vivivav {

// Placeholders until the note text lands.
std::string clsNote::OutStr(const clsNote*) const { return Note + Length + str + Val1; }
std::string clsNote::OutStrSub(const clsNote&) const { return {}; }
std::string clsNote::OutOct(int16_t, int16_t) { return {}; }
std::string clsNote::OutQ() const { return {}; }
std::string clsNote::OutVol() const { return {}; }
std::string clsNote::OutVolR() const { return {}; }
std::string clsNote::OutEnv() const { return {}; }
std::string clsNote::OutEP() const { return {}; }
std::string clsNote::OutEN() const { return {}; }
std::string clsNote::OutMP() const { return {}; }

}  // namespace vivivav
