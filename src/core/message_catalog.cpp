/*
 * Holds the code, severity and wording of the messages and turns a template with its arguments
 * into text. A message id serves as an index into one constant table: KindOf finds the row, and
 * the row's Japanese or English template goes to FillTemplate with the arguments. MakeMessage
 * fills the Japanese one as soon as a message is made, while TextIn fills the English one when it
 * is asked for. The table does not change once built, so references to its rows stay valid while
 * the program runs.
 */
#include "core/message_catalog.h"

#include <array>

namespace vivivav {

namespace {

using enum MessageId;
constexpr Severity W = Severity::Warning;
constexpr Severity E = Severity::Error;

// Row order must follow the MessageId values, with Plain at 0: KindOf goes by position and does
// not look at the id in the row, so a row out of step with its enumerator gives other messages the
// wrong text. Both templates of a row draw on the same argument list, so {2} has to mean the same
// in each. ConversionFailed differs: argument 1 is its Japanese text and argument 2 its English,
// so it needs both. ErrorList tells messages apart by their Japanese text, so two kinds that fill
// to the same Japanese share one entry.
const std::vector<MessageKind> kKinds = {
    {Plain, "message", W, "{1}", "{1}"},
    {IncludeNotFound, "include-not-found", W, "#INCLUDEのファイルを開けません: {1} ({2})",
     "cannot open the #INCLUDE file: {1} ({2})"},
    {IncludeUnreadable, "include-unreadable", W, "#INCLUDEのファイルを開けません: {1} ({2}: {3})",
     "cannot open the #INCLUDE file: {1} ({2}: {3})"},
    {IncludeCycle, "include-cycle", W, "#INCLUDEが循環しています: {1}", "#INCLUDE includes itself: {1}"},
    {IncludeTooDeep, "include-too-deep", W, "#INCLUDEの入れ子が深すぎます: {1} ({2}段まで)",
     "#INCLUDE nested too deep: {1} (at most {2} levels)"},
    {IncludeTooMany, "include-too-many", W, "#INCLUDEが多すぎます: {1} ({2}回、{3}MBまで)",
     "too many #INCLUDE files: {1} (at most {2} files, {3} MB)"},
    {CommentNotClosed, "comment-not-closed", W, "コメントが閉じていません: {1}", "comment not closed: {1}"},
    {LetterMacroReserved, "letter-macro-reserved", W, "L,D,Kはvexaで使うから1文字マクロはやめて！！",
     "L, D and K are commands of the sound driver: they cannot be one-letter macros"},
    {MacroTooLong, "macro-too-long", W, "マクロを展開すると長すぎます({1}バイト超): {2}",
     "macro expansion too long (over {1} bytes): {2}"},
    {JumpReplaysTooMany, "jump-replays-too-many", W, "@JUMPで繰り返す行が多すぎます: {1} ({2}行まで)",
     "@JUMP replays too many lines: {1} (at most {2} lines)"},
    {DefinitionNoClose, "definition-not-closed", W, "定義行の「{」の後に「}」がありません: {1}",
     "definition line without \"}\" after its \"{\": {1}"},
    {DefinitionTooManyValues, "definition-too-many-values", W, "定義の値が{1}個を超えます: {2}",
     "definition of more than {1} values: {2}"},
    {DefinitionRepeatNotNumber, "definition-repeat-not-number", W, "繰り返し回数が数値ではありません: {1}",
     "repetition count is not a number: {1}"},
    {RelativeVolumeEmpty, "relative-volume-empty", W, "相対音量の定義に値がありません: {1}",
     "relative volume definition without values: {1}"},
    {RelativeVolumeNotNumber, "relative-volume-not-number", W, "相対音量の値が数値ではありません: {1}",
     "relative volume value is not a number: {1}"},
    {DefinitionNumberUnreadable, "definition-number-unreadable", W, "定義番号を読めません: {1}",
     "cannot read the definition number: {1}"},
    {DefinitionNumberNegative, "definition-number-negative", W, "定義番号が負の数です: {1}",
     "negative definition number: {1}"},
    {TooManyDefinitions, "too-many-definitions", W, "定義が多すぎて番号を付け直せません: {1}",
     "too many definitions to renumber: {1}"},
    {NumberOutOfRange, "number-out-of-range", W, "数値が範囲外です: {1}", "number out of range: {1}"},
    {NotANumber, "not-a-number", W, "数値ではありません: {1}", "not a number: {1}"},
    {LengthNotComputable, "length-not-computable", W, "音長を計算できません: {1}", "cannot compute the length: {1}"},
    {TupletNotDivisible, "tuplet-not-divisible", W, "連符の長さを割り切れません: {1}",
     "tuplet length does not divide among its notes: {1}"},
    {TupletNotClosed, "tuplet-not-closed", W, "連符が閉じていません: {1}", "tuplet not closed: {1}"},
    {TupletNested, "tuplet-nested", W, "連符の入れ子には対応していません: {1}",
     "nested tuplets are not supported: {1}"},
    {DefinitionNumbersChanged, "definition-numbers-changed", W,
     "トラック{1}の定義番号が変わりました。CompileTrackに{1}を加えてください",
     "track {1}: definition numbers changed; add {1} to CompileTrack"},
    {PortamentoWithoutNote, "portamento-without-note", W, "ポルタメントの前か後に音がありません: トラック{1}",
     "portamento without a note before or after it: track {1}"},
    {PortamentoOnRest, "portamento-on-rest", W, "休符にはポルタメントをかけられません: {1}",
     "no portamento on a rest: {1}"},
    {GlideNotAfterNote, "portamento-not-after-note", W, "ポルタメントの前が音ではありません: {1}",
     "portamento after something that is not a note: {1}"},
    {GlideNoteLengthOutOfRange, "portamento-note-length-out-of-range", W, "ポルタメントの音の長さが範囲外です: {1}",
     "portamento note length out of range: {1}"},
    {GlideLengthOutOfRange, "portamento-length-out-of-range", W, "ポルタメントの長さが範囲外です: POR{1}",
     "portamento length out of range: POR{1}"},
    {GlideTempoInvalid, "portamento-tempo-invalid", W, "ポルタメントのテンポが正しくありません: {1}",
     "portamento tempo not valid: {1}"},
    {EnvelopeRegistryFull, "envelope-registry-full", W, "EPの登録限界！", "no free EP number left!"},
    {EchoDefinitionError, "echo-definition-error", W, "定義エラー！\r\n\r\n@DL{1} が正しく定義されていません。",
     "definition error!\r\n\r\n@DL{1} is not defined correctly."},
    {EchoDelayNotPositive, "echo-delay-not-positive", W, "エコーの遅れが0以下です: {1}",
     "echo delay is 0 or less: {1}"},
    {EchoCutNotPositive, "echo-cut-not-positive", W, "エコーの切る長さが0以下です: {1}",
     "echo cut length is 0 or less: {1}"},
    {EchoNoteWithoutLength, "echo-note-without-length", W, "エコーの中に長さ0以下の音があります: {1}",
     "a note of length 0 or less inside the echo: {1}"},
    {EchoUnitTooShort, "echo-unit-too-short", W, "エコーの単位が短すぎます: {1}", "echo unit too short: {1}"},
    {EchoUnitNotDividing, "echo-unit-not-dividing", W, "エコーの単位で割り切れない長さがあります: {1}",
     "a length that the echo unit does not divide: {1}"},
    {EchoQuantizeOutOfRange, "echo-quantize-out-of-range", W, "エコーのqが範囲外です: q{1}",
     "echo q out of range: q{1}"},
    {EffectsNotShown, "effects-not-shown", W,
     "トラック{1}のポルタメント・タイ・エコーは出力に反映されません。CompileTrackに{1}を加えてください",
     "track {1}: portamento, ties and echo do not show in the output; add {1} to CompileTrack"},
    {LoopCountMissing, "loop-count-missing", W, "ループ回数がありません: ]", "loop count missing: ]"},
    {LoopCountInvalid, "loop-count-invalid", W, "ループ回数が正しくありません: ]{1}", "loop count not valid: ]{1}"},
    {LoopCloseWithoutOpen, "loop-close-without-open", W, "対応する[がありません: ]{1}",
     "loop end without a matching [: ]{1}"},
    {SongLengthOutOfRange, "song-length-out-of-range", W, "数値が範囲外です: 曲の長さ {1}小節",
     "number out of range: song length {1} measures"},
    {MeasuresPerLineBelowOne, "measures-per-line-below-one", W, "iMeasが1未満のため1小節ごとに区切ります: iMeas={1}",
     "iMeas is below 1, so lines are cut at every measure: iMeas={1}"},
    {LoopNotClosed, "loop-not-closed", E, "ループが閉じていません: {1}", "loop not closed: {1}"},
    {AnalysisFileUnwritable, "analysis-file-unwritable", W, "解析ファイルを書き込めません: {1} ({2})",
     "cannot write the analysis file: {1} ({2})"},
    {SettingOutOfRange, "setting-out-of-range", W, "設定値が範囲外です: [{1}] {2}={3} (既定値 {4} を使います)",
     "setting out of range: [{1}] {2}={3} (using the default {4})"},
    {SettingsFileUnreadable, "settings-file-unreadable", W, "設定ファイルを読めません: {1} ({2}); 既定値を使います",
     "cannot read the settings file: {1} ({2}); using the defaults"},
    {StopStateCommand, "state-command-inside-command", E, "あるのか･･･",
     "a command holds a state command inside it (internal stop)"},
    {StopLoopUnpaired, "loop-unpaired", E, "なんで？", "a loop has no end (internal stop)"},
    {ConversionFailed, "conversion-failed", E, "{1}", "{2}"},
};

}  // namespace

// The table is built during static initialisation, so neither this nor KindOf may be called from
// the static initialisers of another source file, which can run earlier.
const std::vector<MessageKind>& AllMessageKinds() { return kKinds; }

// ConversionStop takes the Japanese template from here without filling it, so a kind thrown that
// way must have no placeholders, or what() would show them raw.
const MessageKind& KindOf(MessageId id) {
  const auto i = static_cast<size_t>(id);
  // An id past the last row gets the Plain row, whose template is just {1}: the text is then the
  // first argument, or empty when there is none.
  return i < kKinds.size() ? kKinds[i] : kKinds.front();
}

// Copies the template byte by byte and puts args[0] for {1}, args[1] for {2}, up to {9}. With the
// arguments "a" and "5", "{1} (at most {2} levels)" becomes "a (at most 5 levels)". An argument
// goes straight to the result and is not scanned again, so one that itself contains {2} stays as
// written. The same placeholder may stand in a template more than once. Going by bytes does not
// disturb Japanese text, as in UTF-8 no byte of such a character equals a brace.
std::string FillTemplate(const char* text, const std::vector<std::string>& args) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    // The order of the tests matters: p[2] is read only once p[1] is known to be a digit, so a
    // template ending in "{" is not read past its terminator. A brace that fails them is ordinary
    // text, like the quoted "{" in the definition-not-closed wording, and so are {0} and {10}.
    if (p[0] == '{' && p[1] >= '1' && p[1] <= '9' && p[2] == '}') {
      const auto n = static_cast<size_t>(p[1] - '1');
      // A number beyond the arguments adds nothing: a missing argument leaves a gap in the text,
      // not a raw {3}.
      if (n < args.size()) out += args[n];
      // Two bytes here and one from the loop's ++p pass the three of the placeholder.
      p += 2;
      continue;
    }
    out += *p;
  }
  return out;
}

// The name is put in as given, so it has to bring its own "$": "$Q" gives "in the expansion of $Q
// here". A language other than English gets the Japanese wording, where the name comes first.
std::string ExpansionNoteText(const std::string& macro, Language lang) {
  return lang == Language::English ? "in the expansion of " + macro + " here" : macro + " をここで展開";
}

}  // namespace vivivav
