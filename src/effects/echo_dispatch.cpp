#include <algorithm>
#include <cmath>
#include <cstddef>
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

namespace {

// The track's list rewritten where it lies: its events move to the end of its room and the new
// list grows from the front, so that the echo takes no second list of the whole track. Only when
// the joined notes outgrow the room does the list move to a larger one.
class ListInPlace {
 public:
  explicit ListInPlace(NoteList& list) : list_(list) {
    const size_t count = list.size();
    const size_t room = std::max(list.capacity(), count + count / 4 + 16);
    list_.resize(room);
    read_ = room - count;
    std::move_backward(list_.data(), list_.data() + count, list_.data() + room);
  }
  // A rewrite cut short by a failure leaves the events not read after those written.
  ~ListInPlace() {
    Keep(UnreadCount());
    list_.resize(written_);
  }
  ListInPlace(const ListInPlace&) = delete;
  ListInPlace& operator=(const ListInPlace&) = delete;

  // The events not read yet.
  const NotePtr* Unread() const { return list_.data() + read_; }
  size_t UnreadCount() const { return list_.size() - read_; }
  // The next `n` unread events stay as they are.
  void Keep(size_t n) {
    NotePtr* data = list_.data();
    std::move(data + read_, data + read_ + n, data + written_);
    written_ += n;
    read_ += n;
  }
  // The next `n` unread events are taken away, for Put to write what takes their place.
  void Take(size_t n) { read_ += n; }
  void Put(const NoteList& events) {
    if (written_ + events.size() > read_) Grow(events.size());
    std::copy(events.begin(), events.end(), list_.data() + written_);
    written_ += events.size();
  }

 private:
  void Grow(size_t more) {
    const size_t unread = UnreadCount();
    const size_t need = written_ + more + unread;
    NoteList larger(need + need / 4);
    std::copy_n(list_.data(), written_, larger.data());
    std::copy_n(list_.data() + read_, unread, larger.data() + larger.size() - unread);
    read_ = larger.size() - unread;
    list_.swap(larger);
  }

  NoteList& list_;
  size_t written_ = 0;  // the new list is list_[0, written_)
  size_t read_ = 0;     // the events still to read are list_[read_, end)
};

}  // namespace

void clsTrack::Delay(Conversion& conv) { DelayTrack(conv, *this, {}); }

// Groups are maximal runs of events under one echo number other than 255, rewritten in order.
// A track without events is left as it is.
void DelayTrack(Conversion& conv, clsTrack& track, EchoRoom room) {
  NoteList& colNote = track.colNote;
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
  group.store = &track.noteStore;
  group.memo = &memo;
  group.room = &room;
  ListInPlace list(colNote);
  size_t position = 0;  // of the first unread event in the track's list
  while (const size_t count = list.UnreadCount()) {
    const NotePtr* events = list.Unread();
    const int16_t dl = events[0]->DL;
    size_t end = 1;
    for (; end < count; ++end) {
      PrefetchEvent(events, count, end + kPrefetchDistance);
      if (events[end]->DL != dl) break;
    }
    if (dl == 255) {
      list.Keep(end);
    } else {
      group.iStart = static_cast<int32_t>(position + 1);
      group.iEnd = static_cast<int32_t>(position + end);
      group.DL = dl;
      group.colNote.assign(events, events + end);
      list.Take(end);
      group.DelayMake(conv, settingOf(dl));
      list.Put(group.colNote);
    }
    position += end;
  }
}

}  // namespace vivivav
