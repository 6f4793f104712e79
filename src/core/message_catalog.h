// Every message the conversion can give: its stable code, its Japanese and English texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vivivav {

enum class Severity : uint8_t { Warning, Error };
enum class Language : uint8_t { Japanese, English };

// In the order of docs/messages.md.
// In the order of docs/messages.md.
enum class MessageId : uint16_t {
  Plain,  // a text with no entry of its own (its first argument)
  IncludeNotFound,
  IncludeUnreadable,
  IncludeCycle,
  IncludeTooDeep,
  IncludeTooMany,
  CommentNotClosed,
  LetterMacroReserved,
  MacroTooLong,
  JumpReplaysTooMany,
  DefinitionNoClose,
  DefinitionTooManyValues,
  DefinitionRepeatNotNumber,
  RelativeVolumeEmpty,
  RelativeVolumeNotNumber,
  DefinitionNumberUnreadable,
  DefinitionNumberNegative,
  TooManyDefinitions,
  NumberOutOfRange,
  NotANumber,
  LengthNotComputable,
  TupletNotDivisible,
  TupletNotClosed,
  TupletNested,
  DefinitionNumbersChanged,
  PortamentoWithoutNote,
  PortamentoOnRest,
  GlideNotAfterNote,
  GlideNoteLengthOutOfRange,
  GlideLengthOutOfRange,
  GlideTempoInvalid,
  EnvelopeRegistryFull,
  EchoDefinitionError,
  EchoDelayNotPositive,
  EchoCutNotPositive,
  EchoNoteWithoutLength,
  EchoUnitTooShort,
  EchoUnitNotDividing,
  EchoQuantizeOutOfRange,
  EffectsNotShown,
  LoopCountMissing,
  LoopCountInvalid,
  LoopCloseWithoutOpen,
  SongLengthOutOfRange,
  MeasuresPerLineBelowOne,
  LoopNotClosed,
  AnalysisFileUnwritable,
  SettingOutOfRange,
  SettingsFileUnreadable,
  StopStateCommand,
  StopLoopUnpaired,
  ConversionFailed,
  Count,
};

struct MessageKind {
  MessageId id;
  const char* code;  // kebab-case, never changes
  Severity severity;
  const char* ja;  // "{1}", "{2}" … stand for the arguments
  const char* en;
};

const MessageKind& KindOf(MessageId id);
const std::vector<MessageKind>& AllMessageKinds();

// A message still to be placed: which one and its arguments; Plain with no arguments is none.
struct MessageText {
  MessageText() = default;
  MessageText(MessageId id, std::vector<std::string> args = {}) : id(id), args(std::move(args)) {}
  MessageId id = MessageId::Plain;
  std::vector<std::string> args;
  explicit operator bool() const { return id != MessageId::Plain || !args.empty(); }
};

// A template with "{n}" replaced by argument n (from 1); a missing argument gives nothing.
std::string FillTemplate(const char* text, const std::vector<std::string>& args);

// The text of the note that follows a message once per macro use it came through.
std::string ExpansionNoteText(const std::string& macro, Language lang);

}  // namespace vivivav
