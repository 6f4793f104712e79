#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "app/conversion.h"
#include "effects/echo.h"
#include "music/length.h"

namespace vivivav {

namespace {

// The number a volume text gives before it is rounded, when it gives one at all.
std::optional<double> VolumeNumber(const std::string& strVol) {
  if (!Contains(strVol, "v")) return 0.0;
  if (StartsWith(strVol, "@")) return LeadingNumber(Utf8From(strVol, 3));
  if (StartsWith(strVol, "v")) return LeadingNumber(Utf8From(strVol, 2)) - 127;
  return std::nullopt;
}

int16_t SaturateToInt16(double x) {
  if (auto r = TryRoundToInt16(x)) return *r;
  if (std::isnan(x)) return 0;
  return x < 0 ? std::numeric_limits<int16_t>::min() : std::numeric_limits<int16_t>::max();
}

void AppendGroup(std::vector<clsDelay>& groups, clsDelay& open, size_t end) {
  open.iEnd = static_cast<int32_t>(end);
  groups.push_back(std::move(open));
  open = clsDelay{};
}

// Maximal runs of events under one echo number, in order.
std::vector<clsDelay> CollectGroups(const NoteList& W) {
  std::vector<clsDelay> groups;
  clsDelay open;
  bool isOpen = false;
  for (size_t i = 1; i <= W.size(); ++i) {
    const int16_t dl = W[i - 1]->DL;
    if (i > 1 && dl != W[i - 2]->DL && isOpen) {
      AppendGroup(groups, open, i - 1);
      isOpen = false;
    }
    if (!isOpen && dl != 255 && (i == 1 || dl != W[i - 2]->DL)) {
      open.iStart = static_cast<int32_t>(i);
      open.DL = dl;
      isOpen = true;
    }
    if (isOpen) open.colNote.push_back(W[i - 1]);
  }
  if (isOpen) AppendGroup(groups, open, W.size());
  return groups;
}

}  // namespace

std::string DelayDefinitionError(int16_t DL) {
  return "定義エラー！\r\n\r\n@DL" + Dec(DL) + " が正しく定義されていません。";
}

std::optional<int16_t> EchoVolume(const std::string& strVol) {
  if (auto x = VolumeNumber(strVol)) return SaturateToInt16(*x);
  return std::nullopt;
}

void clsNote::SetVol(const std::string& strVol) {
  if (auto x = EchoVolume(strVol)) v = *x;
}

// An "@v" echo volume names a definition that packing may have renumbered: follow it as the
// events' own volume numbers were followed, or the echo would point at another envelope or none.
namespace {

std::string RemapEchoVolume(Conversion& conv, const std::string& vol) {
  if (vol.empty() || vol[0] != '@') return vol;
  auto x = VolumeNumber(vol);
  if (!x) return vol;
  auto n = TryRoundToInt16(*x);
  if (!n || *n < 0) return vol;
  for (const auto& e : conv.session.kept.v)
    if (e->CheckIndex(*n)) return e->index == *n ? vol : "@v" + Dec(e->index);
  return vol;
}

}  // namespace

void clsDelay::DelayMake(Conversion& conv) {
  const auto& reg = conv.own.DL;
  auto it = std::find_if(reg.begin(), reg.end(), [&](const EnvelopePtr& e) { return e->index == DL; });
  if (it == reg.end()) return;
  const auto& values = (*it)->colValue;
  if (values.size() != 3) {
    conv.AddError(DelayDefinitionError(DL));
    return;
  }
  const std::string mode = ToUpperAscii(values[1]);
  const std::string vol = RemapEchoVolume(conv, values[2]);
  // SetVol saturates a volume beyond 16 bits; the user hears of it once here.
  if (auto x = VolumeNumber(vol)) conv.ToInt16(*x, vol);
  if (mode == "Q") {
    DelayMake_Quantize(conv, LengthTicks(values[0]), vol);
  } else if (mode != "OF" && mode != "OFF") {
    DelayMake_Normal(conv, LengthTicks(values[0]), LengthTicks(values[1]), vol);
  }
}

// A track without events has no groups and is left as it is.
void clsTrack::Delay(Conversion& conv) {
  std::vector<clsDelay> groups = CollectGroups(colNote);
  if (groups.empty()) return;
  for (auto& group : groups) group.DelayMake(conv);
  NoteList rebuilt;
  size_t next = 0;
  for (size_t i = 1; i <= colNote.size();) {
    if (next < groups.size() && groups[next].iStart == static_cast<int32_t>(i)) {
      rebuilt.insert(rebuilt.end(), groups[next].colNote.begin(), groups[next].colNote.end());
      i = static_cast<size_t>(groups[next].iEnd) + 1;
      ++next;
      continue;
    }
    rebuilt.push_back(colNote[i - 1]);
    ++i;
  }
  colNote = std::move(rebuilt);
}

}  // namespace vivivav
