// What the core knows of the outside during a conversion: the window system or the terminal.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace vivivav {

class Host {
 public:
  virtual ~Host() = default;
  // Lets pending window events through; a no-op on the command line.
  virtual void Yield() {}
  // A message that must be seen at once ("EPの登録限界！").
  virtual void ShowImmediate(const std::string& message) = 0;
  // The collected messages of a finished conversion.
  virtual void ShowErrors(const std::vector<std::string>& messages) = 0;
  // The conversion depends on this file: it is about to be read, or was looked for and is
  // missing. Called before the read, so that a watch sees an edit made while it goes on.
  virtual void SourceFileUsed(const std::string& path) { (void)path; }
};

// Prints to a stream: immediate messages at once, collected ones at the end, one per line.
class StreamHost : public Host {
 public:
  explicit StreamHost(std::ostream& out) : out_(out) {}
  void ShowImmediate(const std::string& message) override;
  void ShowErrors(const std::vector<std::string>& messages) override;

 private:
  std::ostream& out_;
};

// Collects everything; for tests and for callers that show messages their own way.
class RecordingHost : public Host {
 public:
  void ShowImmediate(const std::string& message) override { immediate.push_back(message); }
  void ShowErrors(const std::vector<std::string>& messages) override { shown = messages; }
  std::vector<std::string> immediate;
  std::vector<std::string> shown;
};

// An internal check that ends the conversion at once without writing the output
// ("あるのか･･･", "なんで？").
struct ConversionStop : std::runtime_error {
  explicit ConversionStop(const std::string& message) : std::runtime_error(message) {}
};

// A failure of the file system or the input that keeps the output from being written.
struct ConversionFailure : std::runtime_error {
  explicit ConversionFailure(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace vivivav
