// Small pieces of the protocol shared by the server's parts: error codes, positions and ranges.
#pragma once

#include <nlohmann/json.hpp>

#include "app/lsp/text_position.h"

namespace vivivav::lsp {

namespace ErrorCode {
inline constexpr int ParseError = -32700;
inline constexpr int InvalidRequest = -32600;
inline constexpr int MethodNotFound = -32601;
inline constexpr int InvalidParams = -32602;
inline constexpr int InternalError = -32603;
inline constexpr int ServerNotInitialized = -32002;
inline constexpr int RequestCancelled = -32800;
}  // namespace ErrorCode

inline nlohmann::json PositionJson(Position p) { return {{"line", p.line}, {"character", p.character}}; }
inline nlohmann::json RangeJson(Position start, Position end) {
  return {{"start", PositionJson(start)}, {"end", PositionJson(end)}};
}
// Throws nlohmann::json::exception when the object is no position (the request is then refused).
inline Position PositionFrom(const nlohmann::json& j) {
  return {j.at("line").get<int64_t>(), j.at("character").get<int64_t>()};
}

}  // namespace vivivav::lsp
