// The track state changes of the parser's commands, and the conversion of their arguments.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>

#include "core/conversion.h"
#include "music/analysis.h"

namespace vivivav {

namespace {

bool Fits16(int64_t x) { return x >= std::numeric_limits<int16_t>::min() && x <= std::numeric_limits<int16_t>::max(); }

// The whole text as an optional sign followed by digits; nullopt for any other form.
std::optional<int64_t> WholeInteger(std::string_view a) {
  size_t i = (!a.empty() && (a[0] == '+' || a[0] == '-')) ? 1 : 0;
  if (i == a.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < a.size(); ++i) {
    if (a[i] < '0' || a[i] > '9') return std::nullopt;
    value = std::min<int64_t>(value * 10 + (a[i] - '0'), int64_t{1} << 40);  // far outside 16 bits
  }
  return a[0] == '-' ? -value : value;
}

// The message of an argument that Argument16 cannot take, made apart from it: it is rare.
[[gnu::noinline]] MessageText UnusableArgument(MessageId id, std::string_view command, std::string_view a) {
  return {id, {std::string(command).append(a)}};
}

// The argument plus `offset` as a 16-bit number. An argument that is no number or whose value does
// not fit gets a message with the command text; an empty one only when `reportEmpty`, since a
// command whose event stays in the track ("D" of an unknown "SDOF") writes its text back unchanged.
std::optional<int16_t> Argument16(MessageText& message, std::string_view command, std::string_view a, int64_t offset,
                                  bool reportEmpty = true) {
  const std::optional<int64_t> value = a.empty() ? std::nullopt : WholeInteger(a);
  if (value && Fits16(*value + offset)) [[likely]]
    return static_cast<int16_t>(*value + offset);
  if (value)
    message = UnusableArgument(MessageId::NumberOutOfRange, command, a);
  else if (!a.empty() || reportEmpty)
    message = UnusableArgument(MessageId::NotANumber, command, a);
  return std::nullopt;
}

void Set(int16_t& field, std::optional<int16_t> value) {
  if (value) field = *value;
}

// "v+" and "v-" step a plain volume by at least 1 and leave an "@v" number alone.
void StepVolume(MessageText& message, clsTrack& t, std::string_view command, std::string_view a, int sign) {
  if (t.v >= 0) return;
  auto amount = TryRoundToInt16(LeadingNumber(a));
  int64_t next = amount ? t.v + sign * int64_t{MaxOf(*amount, 1)} : int64_t{1} << 40;
  if (!Fits16(next)) {
    message = {MessageId::NumberOutOfRange, {std::string(command).append(a)}};
    return;
  }
  t.v = static_cast<int16_t>(next);
}

void StepOctave(MessageText& message, clsTrack& t, std::string_view command, int step) {
  int64_t next = int64_t{t.Oct} + step;
  if (!Fits16(next)) {
    message = {MessageId::NumberOutOfRange, {std::string(command)}};
    return;
  }
  t.Oct = static_cast<int16_t>(next);
}

// Commands that set a field to their argument as a number (plus an offset for the stored form).
struct NumberCommand {
  std::string_view command;
  int16_t clsTrack::*field;
  int64_t offset;
  bool reportEmpty;
};
constexpr NumberCommand kNumberCommands[] = {
    {"o", &clsTrack::Oct, 0, true},  {"@v", &clsTrack::v, 0, true},  {"@vr", &clsTrack::VR, 0, true},
    {"v", &clsTrack::v, -127, true}, {"q", &clsTrack::Q, 0, true},   {"D", &clsTrack::d, 0, false},
    {"@@", &clsTrack::E, 0, true},   {"@", &clsTrack::E, -4, true},  {"MP", &clsTrack::MP, 0, true},
    {"EP", &clsTrack::EP, 0, true},  {"EN", &clsTrack::EN, 0, true}, {"DL", &clsTrack::DL, 0, true},
};

// Commands that switch a numbered setting off.
struct OffCommand {
  std::string_view command;
  int16_t clsTrack::*field;
};
constexpr OffCommand kOffCommands[] = {
    {"MPOF", &clsTrack::MP}, {"EPOF", &clsTrack::EP}, {"ENOF", &clsTrack::EN}, {"DLOF", &clsTrack::DL}};

// The other commands that change the state, each with its change.
struct OtherCommand {
  std::string_view command;
  void (*change)(MessageText& message, clsTrack& t, std::string_view command, std::string_view a);
};
constexpr OtherCommand kOtherCommands[] = {
    {"<", [](MessageText& m, clsTrack& t, std::string_view c, std::string_view) { StepOctave(m, t, c, -1); }},
    {">", [](MessageText& m, clsTrack& t, std::string_view c, std::string_view) { StepOctave(m, t, c, +1); }},
    {"v+", [](MessageText& m, clsTrack& t, std::string_view c, std::string_view a) { StepVolume(m, t, c, a, +1); }},
    {"v-", [](MessageText& m, clsTrack& t, std::string_view c, std::string_view a) { StepVolume(m, t, c, a, -1); }},
    {"l", [](MessageText&, clsTrack& t, std::string_view, std::string_view a) { t.l = a; }},
    {"t",
     [](MessageText&, clsTrack& t, std::string_view, std::string_view a) { t.Tempo = std::string("t").append(a); }},
    {"POR", [](MessageText&, clsTrack& t, std::string_view, std::string_view a) { t.POR = a; }},
};

}  // namespace

TrackStateChange FindTrackStateChange(std::string_view c) {
  for (size_t i = 0; i < std::size(kNumberCommands); ++i)
    if (c == kNumberCommands[i].command) return {TrackStateChange::kNumber, static_cast<uint8_t>(i)};
  for (size_t i = 0; i < std::size(kOffCommands); ++i)
    if (c == kOffCommands[i].command) return {TrackStateChange::kOff, static_cast<uint8_t>(i)};
  for (size_t i = 0; i < std::size(kOtherCommands); ++i)
    if (c == kOtherCommands[i].command) return {TrackStateChange::kOther, static_cast<uint8_t>(i)};
  return {};
}

bool ChangesTrackState(std::string_view c) { return FindTrackStateChange(c).table != TrackStateChange::kNone; }

bool ChangeTrackStateQuietly(clsTrack& t, TrackStateChange change, std::string_view c, std::string_view a,
                             MessageText& message) {
  message.id = MessageId::Plain;
  switch (change.table) {
    case TrackStateChange::kNumber: {
      const NumberCommand& n = kNumberCommands[change.entry];
      Set(t.*n.field, Argument16(message, c, a, n.offset, n.reportEmpty));
      break;
    }
    case TrackStateChange::kOff:
      t.*kOffCommands[change.entry].field = 255;
      break;
    case TrackStateChange::kOther:
      kOtherCommands[change.entry].change(message, t, c, a);
      break;
    default:
      break;
  }
  return message.id != MessageId::Plain;
}

void ChangeTrackState(Conversion& conv, clsTrack& t, TrackStateChange change, std::string_view c, std::string_view a) {
  MessageText message;
  if (ChangeTrackStateQuietly(t, change, c, a, message)) conv.Report(message);
}

void ChangeTrackState(Conversion& conv, clsTrack& t, std::string_view c, std::string_view a) {
  ChangeTrackState(conv, t, FindTrackStateChange(c), c, a);
}

}  // namespace vivivav
