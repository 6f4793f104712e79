/*
 * Gives a conversion its children for track work, its registry lookup and its error reporting.
 * ForTrack makes a child that copies the macros and own registries but shares the session, source
 * map and glide texts, and starts with an empty error list. Messages go from Report through
 * HerePlace to the ReportAt overload that builds and stores them. ToInt16 reports the same way, so
 * a number out of range becomes a message and not an exception.
 */
#include "core/conversion.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/paths.h"

namespace vivivav {

std::unique_ptr<Conversion> Conversion::ForTrack(Host& trackHost) const {
  auto track = std::make_unique<Conversion>(session, trackHost);
  track->NamedMacros = NamedMacros;
  track->own = own;
  track->KeptCount = KeptCount;
  track->inputEncoding = inputEncoding;
  // Measured now, as the child gets neither sourceFiles nor stdinBytes: ForTrack has to come after
  // loading, or the total is short.
  track->sourceBytes_ = SourceBytes();
  track->releaseTrackWork = releaseTrackWork;
  track->sources = sources;
  track->glideTexts = glideTexts;
  return track;
}

size_t Conversion::SourceBytes() const {
  if (sourceBytes_) return *sourceBytes_;
  size_t bytes = (stdinBytes ? stdinBytes->size() : 0) + bufferBytes;
  for (const auto& file : sourceFiles) {
    // bufferBytes already holds these files; their size on disk would count them twice.
    if (std::find(bufferFiles.begin(), bufferFiles.end(), file) != bufferFiles.end()) continue;
    std::error_code ec;
    auto size = std::filesystem::file_size(PathFromUtf8(file), ec);
    if (!ec) bytes += static_cast<size_t>(size);
  }
  return bytes;
}

DefinitionRegistry* Conversion::RegistryOf(std::string_view kind) {
  KeptRegistries& k = session.kept;
  if (kind == "@EP") return &k.EP;
  if (kind == "@MP") return &k.MP;
  if (kind == "@EN") return &k.EN;
  if (kind == "@v") return &k.v;
  if (kind == "@") return &k.at;
  if (kind == "@DL") return &own.DL;
  if (kind == "@N") return &own.N;
  if (kind == "@FM") return &own.FM;
  return nullptr;
}

// 32767.4 gives 32767 without a message; 32767.5 rounds to 32768, is reported and gives 32767.
int16_t Conversion::ToInt16(double x, const std::string& what) {
  if (auto r = TryRoundToInt16(x)) return *r;
  Report(MessageId::NumberOutOfRange, {what});
  // NaN fails x < 0, so without this line it would come out as 32767.
  if (std::isnan(x)) return 0;
  return x < 0 ? std::numeric_limits<int16_t>::min() : std::numeric_limits<int16_t>::max();
}

MessagePlace Conversion::TextPlace(uint32_t offset, uint32_t size) const {
  return textPlace ? textPlace(nullptr, offset, size) : MessagePlace{};
}

MessagePlace Conversion::EventPlace(const clsNote& event, uint32_t size) const {
  return textPlace ? textPlace(&event, 0, size) : MessagePlace{};
}

MessagePlace Conversion::HerePlace() const {
  MessagePlace place;
  if (herePlace) {
    place.at = *herePlace;
    return place;
  }
  // Returns even when textPlace is unset: the place is then empty, not the loaded line.
  if (hereInText) return TextPlace(hereTextAt, hereTextSize);
  if (hereLine != SourceMap::kNoLine) place.at = sources->Place(hereLine, hereColumn);
  return place;
}

void Conversion::Report(MessageId id, std::vector<std::string> args) { ReportAt(id, std::move(args), HerePlace()); }

void Conversion::ReportAt(MessageId id, std::vector<std::string> args, MessagePlace place) {
  errors.AddError(MakeMessage(id, std::move(args), std::move(place)));
}

void Conversion::ReportAt(MessageId id, std::vector<std::string> args, const clsNote& event, uint32_t size) {
  ReportAt(id, std::move(args), EventPlace(event, size));
}

}  // namespace vivivav
