// What the core knows of the outside during a conversion: the window system or the terminal.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "core/message.h"
#include "core/message_format.h"

namespace vivivav {

class Host {
 public:
  virtual ~Host() = default;
  // Lets pending window events through; a no-op on the command line.
  virtual void Yield() {}
  // A message that must be seen at once ("EPの登録限界！").
  virtual void ShowImmediate(const Message& message) = 0;
  // The collected messages of a finished conversion.
  virtual void ShowErrors(const std::vector<Message>& messages) = 0;
  // The conversion depends on this file: it is about to be read, or was looked for and is
  // missing. Called before the read, so that a watch sees an edit made while it goes on.
  virtual void SourceFileUsed(const std::string& path) { (void)path; }
};

// Prints to a stream in `style`: immediate messages at once, collected ones at the end.
class StreamHost : public Host {
 public:
  explicit StreamHost(std::ostream& out, MessageStyle style = {}) : out_(out), style_(style) {}
  void ShowImmediate(const Message& message) override;
  void ShowErrors(const std::vector<Message>& messages) override;

 private:
  std::ostream& out_;
  MessageStyle style_;
};

// Collects everything; for tests and for callers that show messages their own way.
class RecordingHost : public Host {
 public:
  void ShowImmediate(const Message& message) override { immediate.push_back(message); }
  void ShowErrors(const std::vector<Message>& messages) override { shown = messages; }
  std::vector<Message> immediate;
  std::vector<Message> shown;
};

// An internal check that ends the conversion at once without writing the output
// ("あるのか･･･", "なんで？").
struct ConversionStop : std::runtime_error {
  explicit ConversionStop(MessageId id) : std::runtime_error(KindOf(id).ja), id(id) {}
  MessageId id;
};

// A failure of the file system or the input that keeps the output from being written; `english`
// is its text in English where the text itself is not.
struct ConversionFailure : std::runtime_error {
  explicit ConversionFailure(const std::string& message, std::string english = {})
      : std::runtime_error(message), english(std::move(english)) {}
  std::string english;
};

}  // namespace vivivav
