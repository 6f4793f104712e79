/*
 * Looks up a one-line description of a music command in a constant table, in either of two
 * languages. CommandHelp searches the table first and builds a text for note names only when no
 * row matches, as the notes have no rows of their own. CompletionAt shows the result beside each
 * command it offers.
 */
#include "app/lsp/command_help.h"

#include <array>

namespace vivivav::lsp {

namespace {

// The views point at string literals, which live as long as the program, so a row owns nothing.
struct Help {
  std::string_view command, english, japanese;
};

// The size must follow the number of rows. One row too many does not compile; one too few leaves a
// row of empty texts at the end, which an empty command would match.
constexpr std::array<Help, 51> kHelp = {{
    {"DLOF", "echo off", "エコーを止める"},
    {"DL", "echo by an @DL definition: DLn", "@DL定義でエコー: DLn"},
    {"MPOF", "vibrato off", "ビブラートを止める"},
    {"EPOF", "pitch envelope off", "ピッチエンベロープを止める"},
    {"ENOF", "note envelope off", "ノートエンベロープを止める"},
    {"NB", "passed to the compiler as written", "コンパイラへそのまま渡す"},
    {"/*", "block comment start", "ブロックコメントの始まり"},
    {"*/", "block comment end", "ブロックコメントの終わり"},
    {"!", "passed to the compiler as written", "コンパイラへそのまま渡す"},
    {"?", "start marker", "開始マーカー"},
    {"<", "octave down by one", "オクターブを1下げる"},
    {">", "octave up by one", "オクターブを1上げる"},
    {"L", "passed to the compiler as written", "コンパイラへそのまま渡す"},
    {"&", "tie or slur to the next note", "次の音とつなぐ (タイ・スラー)"},
    {"{", "tuplet start: {notes}length", "連符の始まり: {音符}長さ"},
    {"[", "loop start: [ ... ]count", "ループの始まり: [ ... ]回数"},
    {"(", "passed to the compiler as written", "コンパイラへそのまま渡す"},
    {"|:", "repeat start: |: ... :|count", "リピートの始まり: |: ... :|回数"},
    {"MP", "vibrato by an @MP definition: MPn", "@MP定義のビブラート: MPn"},
    {"EP", "pitch envelope by an @EP definition: EPn", "@EP定義のピッチエンベロープ: EPn"},
    {"EN", "note envelope by an @EN definition: ENn", "@EN定義のノートエンベロープ: ENn"},
    {"@@", "tone envelope by an @ definition: @@n", "@定義の音色エンベロープ: @@n"},
    {"@vr", "release volume: @vrn", "リリース音量: @vrn"},
    {"@v", "volume envelope by an @v definition: @vn", "@v定義の音量エンベロープ: @vn"},
    {"v+", "volume up: v+n", "音量を上げる: v+n"},
    {"v-", "volume down: v-n", "音量を下げる: v-n"},
    {"v", "volume: vn", "音量: vn"},
    {"o", "octave: on", "オクターブ: on"},
    {"@t", "tempo of two values: @tn,n", "2値のテンポ: @tn,n"},
    {"t", "tempo: tn", "テンポ: tn"},
    {"@q", "passed to the compiler as written: @qn", "コンパイラへそのまま渡す: @qn"},
    {"q", "quantize (gate time): qn", "クオンタイズ (ゲートタイム): qn"},
    {"D", "detune: Dn", "デチューン: Dn"},
    {"]", "loop end with its count: ]n", "ループの終わりと回数: ]n"},
    {":|", "repeat end with its count: :|n", "リピートの終わりと回数: :|n"},
    {"@n", "numbered note: @nn,length", "番号で鳴らす音符: @nn,長さ"},
    {"@", "tone (duty): @n", "音色 (デューティ): @n"},
    {"r", "rest: r length", "休符: r長さ"},
    {"w", "wait (the note goes on): w length", "ウェイト (音は続く): w長さ"},
    {"l", "default length: l length", "既定の音長: l長さ"},
    {"}", "tuplet end with its length: }length", "連符の終わりと長さ: }長さ"},
    {")", "passed to the compiler with its length", "長さと共にコンパイラへ渡す"},
    {"POR", "portamento", "ポルタメント"},
    {"TRL", "never read as a command (its L is found first)", "コマンドとしては読まれない (Lが先に見つかる)"},
    {"\\", "passed to the compiler as written", "コンパイラへそのまま渡す"},
    {"|", "loop part marker", "ループの区切り"},
    {"EH", "passed to the compiler as written: EHn,n", "コンパイラへそのまま渡す: EHn,n"},
    {"s", "passed to the compiler as written: sn,n", "コンパイラへそのまま渡す: sn,n"},
    {"n", "note by number: nn,length", "番号で鳴らす音符: nn,長さ"},
    {"y", "passed to the compiler as written: yn,n", "コンパイラへそのまま渡す: yn,n"},
    {"x", "passed to the compiler as written: xn,n", "コンパイラへそのまま渡す: xn,n"},
}};

}  // namespace

// Compares the whole command with regard to case, so "L" and "l" find different rows and "v" does
// not stop at "v+". No command has two rows, so the order of the rows does not affect the result.
// The text is returned as a copy.
std::string CommandHelp(std::string_view command, bool english) {
  for (const auto& h : kHelp)
    if (h.command == command) return std::string(english ? h.english : h.japanese);
  // The notes: a letter c to b, perhaps with a sharp or flat.
  if (!command.empty() && command.size() <= 2 && command[0] >= 'a' && command[0] <= 'g' &&
      (command.size() == 1 || command[1] == '+' || command[1] == '-')) {
    // Copied to a std::string because a string_view cannot be joined with +. For "c+" the English
    // text becomes "note c+: c+ length".
    const std::string name(command);
    return english ? "note " + name + ": " + name + " length" : "音符" + name + ": " + name + "長さ";
  }
  // Reached by an empty command, by "h", which is past the note letters, and by "c#", as only +
  // and - are taken after a letter. Item then leaves the detail out.
  return {};
}

}  // namespace vivivav::lsp
