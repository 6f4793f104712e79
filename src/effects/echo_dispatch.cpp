#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/conversion.h"
#include "core/event_prefetch.h"
#include "effects/echo.h"
#include "effects/echo_steps.h"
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

}  // namespace

clsDelay::clsDelay() = default;
clsDelay::~clsDelay() = default;

EchoMemo& clsDelay::Memo() {
  if (memo) return *memo;
  if (!ownMemo_) ownMemo_ = std::make_unique<EchoMemo>();
  return *ownMemo_;
}

void clsDelay::ReportAtGroup(Conversion& conv, MessageId id, std::vector<std::string> args) const {
  if (colNote.empty() || !colNote.front())
    conv.ReportAt(id, std::move(args), MessagePlace{});
  else
    conv.ReportAt(id, std::move(args), *colNote.front());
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

std::string RemapEchoVolume(const Conversion& conv, const std::string& vol) {
  if (vol.empty() || vol[0] != '@') return vol;
  auto x = VolumeNumber(vol);
  if (!x) return vol;
  auto n = TryRoundToInt16(*x);
  if (!n || *n < 0) return vol;
  for (const auto& e : conv.session.kept.v)
    if (e->CheckIndex(*n)) return e->index == *n ? vol : "@v" + Dec(e->index);
  return vol;
}

EchoSetting ReadEchoSetting(const Conversion& conv, int16_t DL) {
  EchoSetting s;
  s.DL = DL;
  const auto& reg = conv.own.DL;
  auto it = std::find_if(reg.begin(), reg.end(), [&](const EnvelopePtr& e) { return e->index == DL; });
  if (it == reg.end()) return s;
  s.defined = true;
  const auto& values = (*it)->colValue;
  if (values.size() != 3) return s;
  s.wellFormed = true;
  const std::string mode = ToUpperAscii(values[1]);
  s.vol = RemapEchoVolume(conv, values[2]);
  s.volNumber = VolumeNumber(s.vol);
  s.echoVolume = EchoVolume(s.vol);
  s.volumeOutOfRange = s.volNumber && !TryRoundToInt16(*s.volNumber);
  if (mode == "Q") {
    s.mode = EchoSetting::Mode::Quantize;
    s.wait = LengthTicks(values[0]);
  } else if (mode != "OF" && mode != "OFF") {
    s.mode = EchoSetting::Mode::Plain;
    s.wait = LengthTicks(values[0]);
    s.cut = LengthTicks(values[1]);
  }
  return s;
}

}  // namespace

void clsDelay::DelayMake(Conversion& conv, const EchoSetting& s) {
  if (!s.defined) return;
  if (!s.wellFormed) {
    ReportAtGroup(conv, MessageId::EchoDefinitionError, {Dec(DL)});
    return;
  }
  // SetVol saturates a volume beyond 16 bits; the user hears of it once per group here.
  if (s.volumeOutOfRange) ReportAtGroup(conv, MessageId::NumberOutOfRange, {s.vol});
  if (s.mode == EchoSetting::Mode::Quantize) {
    DelayMake_Quantize(conv, s.wait, s.echoVolume);
  } else if (s.mode == EchoSetting::Mode::Plain) {
    DelayMake_Normal(conv, s.wait, s.cut, s.echoVolume);
  }
}

// Groups are maximal runs of events under one echo number other than 255, rewritten in order.
// A track without events is left as it is.
void clsTrack::Delay(Conversion& conv) {
  if (colNote.empty()) return;
  std::vector<EchoSetting> settings;  // read once per echo number
  auto settingOf = [&](int16_t DL) -> const EchoSetting& {
    for (const auto& s : settings)
      if (s.DL == DL) return s;
    settings.push_back(ReadEchoSetting(conv, DL));
    return settings.back();
  };
  EchoMemo memo;
  // One group at a time, its lists reused by the next; the joined notes go to the track's store.
  clsDelay group;
  group.store = &noteStore;
  group.memo = &memo;
  NoteList rebuilt;
  rebuilt.reserve(colNote.size());
  for (size_t i = 0; i < colNote.size();) {
    const int16_t dl = colNote[i]->DL;
    size_t end = i + 1;
    const size_t count = colNote.size();
    for (; end < count; ++end) {
      PrefetchEvent(colNote.data(), count, end + kPrefetchDistance);
      if (colNote[end]->DL != dl) break;
    }
    const auto first = std::make_move_iterator(colNote.begin() + static_cast<std::ptrdiff_t>(i));
    const auto last = std::make_move_iterator(colNote.begin() + static_cast<std::ptrdiff_t>(end));
    if (dl == 255) {
      rebuilt.insert(rebuilt.end(), first, last);
    } else {
      group.iStart = static_cast<int32_t>(i + 1);
      group.iEnd = static_cast<int32_t>(end);
      group.DL = dl;
      group.colNote.assign(first, last);
      group.DelayMake(conv, settingOf(dl));
      rebuilt.insert(rebuilt.end(), std::make_move_iterator(group.colNote.begin()),
                     std::make_move_iterator(group.colNote.end()));
    }
    i = end;
  }
  colNote = std::move(rebuilt);
}

}  // namespace vivivav
