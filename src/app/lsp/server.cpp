/*
 * Serves an editor over a stream: one thread reads messages and answers what it can at once, while
 * the scheduler's thread does the converting. Handle parses a message, Dispatch separates requests
 * from notifications, and edits go to the document store and schedule conversions whose
 * diagnostics are published. Requests that need a conversion of their own go through PostRequest.
 * Both threads send, so writing has its own mutex; resultsMutex_ guards the facts and the
 * diagnostics book, and cancelMutex_ the pending requests. A session must begin with initialize,
 * and after shutdown only exit is obeyed.
 */
#include "app/lsp/server.h"

#include "app/lsp/features.h"
#include "app/lsp/framing.h"
#include "app/lsp/protocol.h"
#include "app/lsp/uri.h"
#include "platform/stdio.h"

namespace vivivav::lsp {

using nlohmann::json;

namespace {

constexpr const char* kConvertedOutput = "vivivav.convertedOutput";
constexpr int kRequestFailed = -32803;

// The dumped form keeps the ids 1 and "1" apart, because the string keeps its quotes.
std::string TextOf(const json& id) { return id.dump(); }

// The documents's URI of a request's "textDocument"; throws (refusing the request) without one.
std::string UriOf(const json& params) { return params.at("textDocument").at("uri").get<std::string>(); }

bool BeginsWithEn(const std::string& locale) {
  return locale.size() >= 2 && (locale[0] == 'e' || locale[0] == 'E') && (locale[1] == 'n' || locale[1] == 'N');
}

}  // namespace

Server::Server(std::FILE* out, ServerOptions options)
    : out_(out),
      options_(options),
      english_(options.english),
      scheduler_([this](const std::string& uri) { ConvertDocument(uri); }) {}

// Stops the thread while all members still exist, since the jobs left in the queue use the store,
// the locks and the output.
Server::~Server() { scheduler_.Stop(); }

void Server::Send(const json& message) {
  // Texts of a song that is no valid UTF-8 (never from an editor, perhaps from a file) are shown
  // with replacement characters rather than refused.
  const std::string body = message.dump(-1, ' ', false, json::error_handler_t::replace);
  // Held for the whole frame, so that messages of the two threads cannot mix on the stream.
  std::lock_guard<std::mutex> lock(outMutex_);
  WriteFrame(out_, body);
}

void Server::Reply(const json& id, const json& result) { Send({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}}); }

void Server::ReplyError(const json& id, int code, const std::string& message) {
  Send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

// No id could be read from such a message, so the error carries a null one.
void Server::BadFrame(const std::string& error) { ReplyError(nullptr, ErrorCode::ParseError, error); }

// Returns false only for "exit", which is tested before Dispatch and so works in any state, even
// before initialize. Parsing is told not to throw; malformed text gives a discarded value instead.
bool Server::Handle(const std::string& body) {
  json message = json::parse(body, nullptr, false);
  if (message.is_discarded()) {
    ReplyError(nullptr, ErrorCode::ParseError, "malformed JSON");
    return true;
  }
  if (!message.is_object()) {
    ReplyError(nullptr, ErrorCode::InvalidRequest, "a message must be a JSON object");
    return true;
  }
  if (message.contains("method") && message["method"] == "exit") return false;
  Dispatch(message);
  return true;
}

void Server::Dispatch(const json& message) {
  const bool hasId = message.contains("id");
  const json id = hasId ? message["id"] : json(nullptr);
  if (hasId && !id.is_string() && !id.is_number_integer()) {
    ReplyError(nullptr, ErrorCode::InvalidRequest, "id must be a number or a string");
    return;
  }
  auto method = message.find("method");
  if (method == message.end()) return;  // an answer to a request of ours: we send none
  if (!method->is_string()) {
    if (hasId) ReplyError(id, ErrorCode::InvalidRequest, "method must be a string");
    return;
  }
  const json params = message.value("params", json::object());
  // Missing or mistyped parameters throw json::exception in the handlers, so these need no checks
  // of their own. That catch must come first, because the type derives from std::exception. A
  // failed notification is dropped, as it has no id to answer to.
  try {
    if (hasId)
      Request(id, method->get<std::string>(), params);
    else
      Notification(method->get<std::string>(), params);
  } catch (const json::exception& e) {
    if (hasId) ReplyError(id, ErrorCode::InvalidParams, e.what());
  } catch (const std::exception& e) {
    if (hasId) ReplyError(id, ErrorCode::InternalError, e.what());
  }
}

json Server::Initialize(const json& params) {
  // The locale can only switch English on: if the options already chose it, another locale does
  // not undo that.
  if (auto locale = params.find("locale"); locale != params.end() && locale->is_string() && BeginsWithEn(*locale))
    english_ = true;
  if (auto options = params.find("initializationOptions"); options != params.end() && options->is_object()) {
    // The pause is in milliseconds and kept between 0 and 10000: 25000 becomes 10000 and -5
    // becomes 0. A value that is no integer leaves the option as it was.
    if (auto pause = options->find("pause"); pause != options->end() && pause->is_number_integer())
      options_.pause = std::chrono::milliseconds(std::clamp<int64_t>(pause->get<int64_t>(), 0, 10000));
  }
  // UTF-8 positions when the editor offers them (they cost nothing to count); else UTF-16, the default.
  const json encodings = params.value("/capabilities/general/positionEncodings"_json_pointer, json::array());
  for (const auto& e : encodings)
    if (e == "utf-8") encoding_ = PositionEncoding::Utf8;
  initialized_ = true;  // only once the parameters were read: a refused initialize may come again
  return {{"capabilities",
           {{"positionEncoding", encoding_ == PositionEncoding::Utf8 ? "utf-8" : "utf-16"},
            {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
            {"hoverProvider", true},
            {"definitionProvider", true},
            {"documentSymbolProvider", true},
            {"completionProvider", {{"triggerCharacters", {"$", "@"}}}},
            {"executeCommandProvider", {{"commands", {kConvertedOutput}}}}}},
          {"serverInfo", {{"name", "vivivav"}, {"version", VIVIVAV_VERSION}}}};
}

void Server::Request(const json& id, const std::string& method, const json& params) {
  if (method == "initialize") {
    if (initialized_) return ReplyError(id, ErrorCode::InvalidRequest, "initialize was sent already");
    return Reply(id, Initialize(params));
  }
  if (!initialized_) return ReplyError(id, ErrorCode::ServerNotInitialized, "initialize must come first");
  if (shutDown_) return ReplyError(id, ErrorCode::InvalidRequest, "the server is shut down; only exit may follow");
  if (method == "shutdown") {
    // Set at once, although the answer waits in the queue: requests read after this one are
    // already refused.
    shutDown_ = true;
    // After the answers to the requests before it, which the conversion thread still owes.
    return scheduler_.Post([this, id] { Reply(id, nullptr); });
  }
  if (method == "workspace/executeCommand") {
    if (params.at("command") != kConvertedOutput)
      return ReplyError(id, ErrorCode::InvalidParams, "unknown command " + params["command"].dump());
    return ConvertedOutput(id, params.value("arguments", json::array()));
  }
  static const std::set<std::string> kAboutDocument = {"textDocument/hover", "textDocument/definition",
                                                       "textDocument/documentSymbol", "textDocument/completion"};
  // Tested before any parameter is read, so that an unknown method is reported as such and not as
  // bad parameters.
  if (!kAboutDocument.count(method)) return ReplyError(id, ErrorCode::MethodNotFound, "unknown method " + method);
  std::optional<Document> doc = store_.Get(UriOf(params));
  const bool list = method == "textDocument/documentSymbol" || method == "textDocument/completion";
  // A document that is not open, or has no file path, is no error: the editor gets an empty list
  // or null, whichever the method's result type calls for.
  if (!doc || !doc->path) return Reply(id, list ? json::array() : json(nullptr));
  // This shared pointer keeps the facts alive while the context holds only a raw one; the
  // conversion thread may replace the entry in facts_ meanwhile.
  std::shared_ptr<const ConversionFacts> facts = FactsOf(doc->uri);
  FeatureContext context{*doc, facts.get(), store_, encoding_, english_};
  if (method == "textDocument/documentSymbol") return Reply(id, DocumentSymbols(context));
  const Position position = PositionFrom(params.at("position"));
  if (method == "textDocument/hover") {
    // The answer from the text and the last facts comes first, as it needs no conversion; only
    // when there is none is a note looked for.
    json hover = HoverAt(context, position);
    if (!hover.is_null()) return Reply(id, hover);
    // A note: found by a conversion of its own, on the conversion thread.
    if (auto at = NotePlaceAt(context, position)) return NoteHoverLater(id, *doc, *at);
    return Reply(id, nullptr);
  }
  if (method == "textDocument/definition") return Reply(id, DefinitionAt(context, position));
  Reply(id, CompletionAt(context, position));
}

void Server::Notification(const std::string& method, const json& params) {
  if (!initialized_ || shutDown_) return;  // dropped, as the protocol asks
  if (method == "textDocument/didOpen") return DidOpen(params);
  if (method == "textDocument/didChange") return DidChange(params);
  if (method == "textDocument/didClose") return DidClose(params);
  if (method == "textDocument/didSave") return ScheduleWithDependents(UriOf(params));
  if (method == "$/cancelRequest") {
    // Only a request still waiting for its answer can be cancelled; any other id is ignored.
    std::lock_guard<std::mutex> lock(cancelMutex_);
    // Only marks the request. The job that owns the entry sees the mark, sends the answer and
    // erases the entry.
    if (auto it = pending_.find(TextOf(params.at("id"))); it != pending_.end()) it->second = true;
  }
  // Anything else ("initialized", "$/setTrace", configuration changes) needs nothing of us.
}

// Documents that include this file are converted again too, because conversions take its text from
// the open buffer from now on.
void Server::DidOpen(const json& params) {
  const json& item = params.at("textDocument");
  std::string text = item.at("text").get<std::string>();
  store_.Open(item.at("uri").get<std::string>(), item.value("version", int64_t{0}), std::move(text));
  ScheduleWithDependents(item.at("uri").get<std::string>());
}

// All edits are read before the store is touched, so a malformed one throws and leaves the
// document as it was. A change without a range carries the whole new text in the protocol, and its
// edit keeps the default start and end.
void Server::DidChange(const json& params) {
  const std::string uri = UriOf(params);
  std::vector<TextEdit> edits;
  for (const auto& change : params.at("contentChanges")) {
    TextEdit edit;
    edit.text = change.at("text").get<std::string>();
    if (auto range = change.find("range"); range != change.end()) {
      edit.start = PositionFrom(range->at("start"));
      edit.end = PositionFrom(range->at("end"));
    }
    edits.push_back(std::move(edit));
  }
  if (store_.Change(uri, params.at("textDocument").value("version", int64_t{0}), edits, encoding_))
    ScheduleWithDependents(uri);
}

void Server::DidClose(const json& params) {
  const std::string uri = UriOf(params);
  // Fetched before Close, because the path is still needed below to find the documents that
  // include this one.
  std::optional<Document> doc = store_.Get(uri);
  store_.Close(uri);
  DiagnosticsByUri cleared;
  {
    std::lock_guard<std::mutex> lock(resultsMutex_);
    facts_.erase(uri);
    cleared = book_.Forget(uri);
  }
  Publish(cleared, {}, 0);
  // Songs that include it read the file from the disk from now on.
  if (doc && doc->path) ScheduleReaders(*doc->path, uri);
}

void Server::ScheduleWithDependents(const std::string& uri) {
  std::optional<Document> doc = store_.Get(uri);
  if (!doc) return;
  scheduler_.Schedule(uri, options_.pause);
  if (doc->path) ScheduleReaders(*doc->path, uri);
}

// Which documents read `path` is known only from the file list of their last conversion, so one
// without facts is not scheduled here. `except` keeps the document that the caller deals with
// itself from being scheduled again.
void Server::ScheduleReaders(const std::string& path, const std::string& except) {
  for (const auto& other : store_.All()) {
    if (other.uri == except) continue;
    std::shared_ptr<const ConversionFacts> facts = FactsOf(other.uri);
    if (facts && std::find(facts->files.begin(), facts->files.end(), path) != facts->files.end())
      scheduler_.Schedule(other.uri, options_.pause);
  }
}

std::shared_ptr<const ConversionFacts> Server::FactsOf(const std::string& uri) {
  std::lock_guard<std::mutex> lock(resultsMutex_);
  auto it = facts_.find(uri);
  return it == facts_.end() ? nullptr : it->second;
}

bool Server::Cancelled(const json& id) {
  std::lock_guard<std::mutex> lock(cancelMutex_);
  auto it = pending_.find(TextOf(id));
  return it != pending_.end() && it->second;
}

// Runs on the conversion thread, on a copy of the document taken at the start. Edits may arrive
// while it works, so the generation is compared twice: during the conversion, to end it early, and
// before the results are stored.
void Server::ConvertDocument(const std::string& uri) {
  std::optional<Document> doc = store_.Get(uri);
  if (!doc || !doc->path) return;  // closed meanwhile, or no file to convert as
  BufferConversionResult result;
  if (doc->text->size() > kMaxConvertedBytes) {
    ConversionMessage m;
    m.error = true;
    m.text = english_
                 ? "the document is too large to convert (" + std::to_string(kMaxConvertedBytes >> 20) + " MB at most)"
                 : "文書が大きすぎて変換できません (" + std::to_string(kMaxConvertedBytes >> 20) + "MBまで)";
    result.messages.push_back(std::move(m));
  } else {
    BufferConversionRequest request;
    request.path = *doc->path;
    request.english = english_;
    request.settings = options_.settings;
    const Document& root = *doc;
    request.openBuffer = [&](const std::string& path) -> std::optional<std::string> {
      if (path == *root.path) return *root.text;  // the text of the edit this conversion is for
      return store_.BufferOf(path);
    };
    // Also true once the scheduler is stopping, so that a long conversion does not hold up the end
    // of the program.
    request.cancelled = [&] { return store_.GenerationOf(uri) != root.generation || scheduler_.Stopping(); };
    result = ConvertBuffer(request);
    if (result.cancelled) return;  // the newer edit has its own conversion coming
  }
  DiagnosticsByUri diagnostics = DiagnosticsOf(result.messages, *doc, store_, encoding_);
  DiagnosticsByUri changed;
  {
    // The check and the storing share one lock. DidClose takes the same lock after closing the
    // document, so results stored just before that are erased by it and do not outlive the
    // document.
    std::lock_guard<std::mutex> lock(resultsMutex_);
    // Never publish what an edit made since has made stale.
    if (store_.GenerationOf(uri) != doc->generation) return;
    // A conversion that yields no facts leaves the previous ones in place, so hover and completion
    // can go on using them.
    if (result.facts) facts_[uri] = result.facts;
    changed = book_.Replace(uri, diagnostics);
  }
  Publish(changed, uri, doc->version);
}

// Sends one notification for each document in the map. Only the root's carries a version, since
// the number given belongs to that document and says nothing about the files it includes.
void Server::Publish(const DiagnosticsByUri& diagnostics, const std::string& rootUri, int64_t rootVersion) {
  for (const auto& [uri, list] : diagnostics) {
    json params = {{"uri", uri}, {"diagnostics", list}};
    if (uri == rootUri) params["version"] = rootVersion;
    Send({{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"}, {"params", params}});
  }
}

// Runs a conversion for one request on the conversion thread. `prepare` completes the request and
// converts; `answer` replies, and is called only when the request was not cancelled. Both run
// after the caller has returned, so they must own what they use.
void Server::PostRequest(const json& id, std::function<BufferConversionResult(BufferConversionRequest&)> prepare,
                         std::function<void(const BufferConversionResult&)> answer) {
  {
    std::lock_guard<std::mutex> lock(cancelMutex_);
    // Entered before the job is posted, so that a cancellation read right after this request finds
    // it.
    pending_[TextOf(id)] = false;
  }
  scheduler_.Post([this, id, prepare = std::move(prepare), answer = std::move(answer)] {
    auto cancelled = [&] { return Cancelled(id); };
    BufferConversionResult result;
    // A request cancelled while it waited in the queue is not converted at all.
    if (!cancelled()) {
      BufferConversionRequest request;
      request.english = english_;
      request.settings = options_.settings;
      request.openBuffer = [&](const std::string& p) { return store_.BufferOf(p); };
      // Not ended by the end of the session: a request that came before "exit" gets its answer.
      request.cancelled = cancelled;
      result = prepare(request);
    }
    // Asked once more, since the cancellation may have come after the conversion last looked. The
    // entry is erased before either answer, and a later cancellation of this id is then ignored.
    const bool wasCancelled = result.cancelled || cancelled();
    {
      std::lock_guard<std::mutex> lock(cancelMutex_);
      pending_.erase(TextOf(id));
    }
    if (wasCancelled) return ReplyError(id, ErrorCode::RequestCancelled, "cancelled");
    answer(result);
  });
}

// The first argument may be the URI itself or an object with a "uri" string; further arguments are
// ignored. The reply comes later, from the conversion thread, unless the URI is refused here.
void Server::ConvertedOutput(const json& id, const json& arguments) {
  std::string uri;
  if (arguments.is_array() && !arguments.empty()) {
    const json& first = arguments[0];
    if (first.is_string()) uri = first.get<std::string>();
    if (first.is_object() && first.contains("uri") && first["uri"].is_string()) uri = first["uri"].get<std::string>();
  }
  if (uri.empty())
    return ReplyError(id, ErrorCode::InvalidParams, std::string(kConvertedOutput) + " needs a document URI");
  std::optional<Document> doc = store_.Get(uri);
  // The document need not be open: without one the path is taken from the URI. An open document
  // without a path is refused like any other URI that names no file.
  std::optional<std::string> path = doc ? doc->path : PathOfUri(uri);
  if (!path) return ReplyError(id, kRequestFailed, "not a file URI: " + uri);
  PostRequest(
      id,
      [path = NormalPath(*path)](BufferConversionRequest& request) {
        request.path = path;
        request.wantOutput = true;
        return ConvertBuffer(request);
      },
      [this, id](const BufferConversionResult& result) {
        if (result.output) return Reply(id, *result.output);
        std::string why = "no output";
        // There is no break, so with several errors the last one is reported.
        for (const auto& m : result.messages)
          if (m.error) why = m.text;
        ReplyError(id, kRequestFailed, why);
      });
}

// doc.path must be set, which Request checks before it comes here. The document is copied into the
// answer because the caller's copy is gone by then, and the hover's range is counted in the text
// as it was at the request.
void Server::NoteHoverLater(const json& id, const Document& doc, std::pair<int64_t, int64_t> at) {
  PostRequest(
      id,
      [path = *doc.path, at](BufferConversionRequest& request) {
        request.path = path;
        request.noteAt = at;
        return ConvertBuffer(request);
      },
      [this, id, doc, at](const BufferConversionResult& result) {
        // NoteHover reads the first note, so an empty list has to be answered here.
        if (result.notes.empty()) return Reply(id, nullptr);
        // The facts may be null here, because NoteHover uses only the text, the encoding and the
        // language.
        FeatureContext context{doc, nullptr, store_, encoding_, english_};
        Reply(id, NoteHover(context, result.notes, at.first));
      });
}

// The streams are made binary before the first read or write, as Content-Length counts bytes and a
// translated line end would shift them. A bad frame is answered and reading goes on; the loop ends
// with the stream or with "exit". The server is destroyed on return, which runs the jobs still
// queued, so their answers are sent first.
int RunLanguageServer(const ServerOptions& options) {
  UseBinaryStandardStreams();
  FrameReader reader(stdin);
  Server server(stdout, options);
  while (true) {
    Frame frame = reader.Next();
    if (frame.status == FrameStatus::End) break;
    if (frame.status == FrameStatus::BadFrame) {
      server.BadFrame(frame.error);
      continue;
    }
    if (!server.Handle(frame.body)) break;
  }
  return server.ExitStatus();
}

}  // namespace vivivav::lsp
