// The language server: the protocol's lifecycle, the open documents, their conversions and the
// answers to an editor's requests.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "app/lsp/buffer_conversion.h"
#include "app/lsp/diagnostics.h"
#include "app/lsp/document_store.h"
#include "app/lsp/scheduler.h"

namespace vivivav::lsp {

struct ServerOptions {
  bool english = false;      // --lang=en: English texts whatever the editor's locale
  SettingsRequest settings;  // --ini and --set
  // How long edits must pause before a document is converted.
  std::chrono::milliseconds pause{150};
};

class Server {
 public:
  Server(std::FILE* out, ServerOptions options);
  ~Server();

  // Handles one message; false once the editor said "exit".
  bool Handle(const std::string& body);
  // A message whose frame could not be read.
  void BadFrame(const std::string& error);
  // 0 after "shutdown" then "exit" (or the end of input after "shutdown"), 1 otherwise.
  int ExitStatus() const { return shutDown_ ? 0 : 1; }

 private:
  using json = nlohmann::json;

  void Dispatch(const json& message);
  void Request(const json& id, const std::string& method, const json& params);
  void Notification(const std::string& method, const json& params);
  json Initialize(const json& params);

  void DidOpen(const json& params);
  void DidChange(const json& params);
  void DidClose(const json& params);
  // The document and every open document whose last conversion read its file.
  void ScheduleWithDependents(const std::string& uri);
  // Every open document but `except` whose last conversion read the file of `path`.
  void ScheduleReaders(const std::string& path, const std::string& except);
  void ConvertedOutput(const json& id, const json& arguments);
  void NoteHoverLater(const json& id, const Document& doc, std::pair<int64_t, int64_t> at);
  // Answers request `id` on the conversion thread: `prepare` fills in what to convert and converts,
  // `answer` replies; a request cancelled before or during its conversion is answered as such.
  void PostRequest(const json& id, std::function<BufferConversionResult(BufferConversionRequest&)> prepare,
                   std::function<void(const BufferConversionResult&)> answer);

  // On the conversion thread.
  void ConvertDocument(const std::string& uri);
  void Publish(const DiagnosticsByUri& diagnostics, const std::string& rootUri, int64_t rootVersion);

  std::shared_ptr<const ConversionFacts> FactsOf(const std::string& uri);
  bool Cancelled(const json& id);

  void Send(const json& message);
  void Reply(const json& id, const json& result);
  void ReplyError(const json& id, int code, const std::string& message);

  std::FILE* out_;
  std::mutex outMutex_;
  ServerOptions options_;
  bool initialized_ = false, shutDown_ = false;
  PositionEncoding encoding_ = PositionEncoding::Utf16;
  bool english_ = false;

  DocumentStore store_;
  std::mutex resultsMutex_;  // facts_, book_
  std::map<std::string, std::shared_ptr<const ConversionFacts>> facts_;
  DiagnosticsBook book_;
  std::mutex cancelMutex_;
  // Requests handed to the conversion thread and not yet answered, by id (as JSON text), with
  // whether the editor cancelled them.
  std::map<std::string, bool> pending_;
  // Last: started once everything it uses is made, and stopped before any of it goes.
  Scheduler scheduler_;
};

// Runs a session on standard input and output; returns the exit status.
int RunLanguageServer(const ServerOptions& options);

}  // namespace vivivav::lsp
