#include "app/lsp/buffer_conversion.h"

#include <new>

#include "app/cli.h"
#include "app/driver.h"
#include "app/lsp/note_finder.h"
#include "app/lsp/uri.h"
#include "core/conversion.h"
#include "core/host.h"
#include "source/macros.h"

namespace vivivav::lsp {

namespace {

// Thrown from the host's yield when a newer edit has come: ends the conversion at once. Not a
// std::exception, so that no handler of the conversion takes it for a failure of its own.
struct Superseded {};

// Keeps immediate messages with the others; yields by asking whether to go on.
class ServerHost : public Host {
 public:
  explicit ServerHost(const std::function<bool()>& cancelled) : cancelled_(cancelled) {}
  void Yield() override {
    if (cancelled_ && cancelled_()) throw Superseded{};
  }
  void ShowImmediate(const Message& message) override { immediate.push_back(message); }
  void ShowErrors(const std::vector<Message>&) override {}
  std::vector<Message> immediate;

 private:
  const std::function<bool()>& cancelled_;
};

DiagnosticPlace PlaceOf(const SourcePlace& at, const SourcePlace& end) {
  DiagnosticPlace p;
  if (!at.known()) return p;
  p.file = NormalPath(at.file);
  p.line = at.line;
  p.column = at.column;
  if (end.known()) {
    p.endLine = end.line;
    p.endColumn = end.column;
  }
  return p;
}

// A text of its own, with no place (settings warnings, failures), unless an equal one is there.
void AddMessage(std::vector<ConversionMessage>& messages, const std::string& text, bool error,
                const std::string& code = {}) {
  for (const auto& m : messages)
    if (m.text == text) return;
  ConversionMessage m;
  m.text = text;
  m.error = error;
  m.code = code;
  messages.push_back(std::move(m));
}

void AddMessage(std::vector<ConversionMessage>& messages, const Message& message, Language lang) {
  ConversionMessage m;
  m.code = message.code();
  m.text = message.TextIn(lang);
  m.error = message.severity() == Severity::Error;
  for (const auto& place : message.places) {
    if (!place.at.known()) continue;
    MessageOccurrence o{PlaceOf(place.at, place.end), {}};
    for (const auto& note : place.notes) o.notes.push_back({PlaceOf(note.at, {}), ExpansionNoteText(note.macro, lang)});
    m.occurrences.push_back(std::move(o));
  }
  for (auto& existing : messages) {
    if (existing.text != m.text) continue;
    existing.occurrences.insert(existing.occurrences.end(), m.occurrences.begin(), m.occurrences.end());
    return;
  }
  messages.push_back(std::move(m));
}

std::shared_ptr<const ConversionFacts> FactsOf(Conversion& conv) {
  auto facts = std::make_shared<ConversionFacts>();
  facts->letterMacros = conv.session.LetterMacros;
  for (const auto& m : conv.NamedMacros) facts->named.emplace_back(m.str, m.MacroText);
  // A use standing alone expands as the walk of a track line expands it: named macros, then letters.
  for (size_t i = 0; i < facts->letterMacros.size(); ++i) {
    if (facts->letterMacros[i].empty()) continue;
    const std::string letter(1, static_cast<char>('A' + i));
    facts->expansions[letter] = ExpandLetterMacros(conv, letter);
  }
  for (const auto& [name, text] : facts->named)
    if (!facts->expansions.count(name))
      facts->expansions[name] = ExpandLetterMacros(conv, ExpandNamedMacros(conv, name));
  KeptRegistries& k = conv.session.kept;
  for (DefinitionRegistry* registry : {&k.EP, &k.MP, &k.EN, &k.v, &k.at, &conv.own.DL, &conv.own.N, &conv.own.FM}) {
    for (const auto& def : *registry) {
      DefinitionFact fact{def->sType, def->colOLDIndex, def->index, {}};
      if (registry != &conv.own.DL) fact.outLine = def->OutLine();
      facts->definitions.push_back(std::move(fact));
    }
  }
  for (const auto& file : conv.sourceFiles) facts->files.push_back(NormalPath(file));
  return facts;
}

}  // namespace

BufferConversionResult ConvertBuffer(const BufferConversionRequest& request) {
  BufferConversionResult result;
  // Read for every conversion, as the command line would read them now.
  const LoadedSettings loaded = LoadCommandLineSettings(request.settings);
  if (!loaded.ok()) {
    AddMessage(result.messages, loaded.error, true);
    return result;
  }
  Session session;
  session.settings = loaded.settings;
  // A keystroke in an editor never writes files beside the song.
  session.settings.AnalysisFile.clear();
  ServerHost host(request.cancelled);
  Conversion conv(session, host);
  conv.openBuffer = [&](const std::string& path) {
    return request.openBuffer ? request.openBuffer(NormalPath(path)) : std::nullopt;
  };
  const Language lang = request.english ? Language::English : Language::Japanese;
  // At their lines of the settings file, which the editor shows as that file's diagnostics.
  for (const auto& w : loaded.warnings) AddMessage(result.messages, w, lang);
  std::optional<std::string> failure;
  std::string failureCode = "conversion-failed";
  try {
    if (request.noteAt) {
      RunAnalysis(conv, request.path, 1);
      result.notes = FindNotes(conv, request.path, request.noteAt->first, request.noteAt->second);
    } else {
      RunConversion(conv, request.path, 1);
    }
    host.Yield();
    if (request.wantOutput) result.output = BuildOutputText(conv);
  } catch (const Superseded&) {
    result.cancelled = true;
    return result;
  } catch (const ConversionStop& stop) {
    failure = lang == Language::English ? KindOf(stop.id).en : stop.what();
    failureCode = KindOf(stop.id).code;
  } catch (const ConversionFailure& f) {
    failure = lang == Language::English && !f.english.empty() ? f.english : f.what();
  } catch (const std::bad_alloc&) {
    failure = request.path + (lang == Language::English ? ": out of memory" : ": メモリが足りません (out of memory)");
    failureCode = "out-of-memory";
  } catch (const std::exception& e) {
    failure = request.path + ": 内部エラー (internal error): " + e.what();
    failureCode = "internal-error";
  }
  for (const auto& m : host.immediate) AddMessage(result.messages, m, lang);
  for (const auto& m : conv.errors.Items()) AddMessage(result.messages, m, lang);
  if (failure) AddMessage(result.messages, *failure, true, failureCode);
  result.facts = FactsOf(conv);
  return result;
}

}  // namespace vivivav::lsp
