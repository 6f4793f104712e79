#include "app/lsp/buffer_conversion.h"

#include <new>

#include "app/cli.h"
#include "app/driver.h"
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
  void ShowImmediate(const std::string& message) override { immediate.push_back(message); }
  void ShowErrors(const std::vector<std::string>&) override {}
  std::vector<std::string> immediate;

 private:
  const std::function<bool()>& cancelled_;
};

void AddMessage(std::vector<ConversionMessage>& messages, const std::string& text, bool error) {
  for (const auto& m : messages)
    if (m.text == text) return;
  ConversionMessage m;
  m.text = text;
  m.error = error;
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
  for (const auto& w : loaded.warnings) AddMessage(result.messages, w, false);
  std::optional<std::string> failure;
  try {
    RunConversion(conv, request.path, 1);
    host.Yield();
    if (request.wantOutput) result.output = BuildOutputText(conv);
  } catch (const Superseded&) {
    result.cancelled = true;
    return result;
  } catch (const ConversionStop& stop) {
    failure = stop.what();
  } catch (const ConversionFailure& f) {
    failure = f.what();
  } catch (const std::bad_alloc&) {
    failure = request.path + ": メモリが足りません (out of memory)";
  } catch (const std::exception& e) {
    failure = request.path + ": 内部エラー (internal error): " + e.what();
  }
  for (const auto& m : host.immediate) AddMessage(result.messages, m, false);
  for (const auto& m : conv.errors.Items()) AddMessage(result.messages, m, false);
  if (failure) AddMessage(result.messages, *failure, true);
  result.facts = FactsOf(conv);
  return result;
}

}  // namespace vivivav::lsp
