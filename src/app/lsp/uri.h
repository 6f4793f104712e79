// "file:" URIs of the protocol and the paths they name.
#pragma once

#include <optional>
#include <string>

namespace vivivav::lsp {

// The absolute path (UTF-8) of a "file:" URI, percent escapes decoded; nothing for any other
// scheme, a URI with a host, or escapes that do not decode.
std::optional<std::string> PathOfUri(const std::string& uri);

// The "file:" URI of an absolute path, with everything but unreserved characters and "/" escaped.
std::string UriOfPath(const std::string& path);

// A path made absolute against the current directory and lexically normal, so that one file has
// one name (the key of open buffers and of diagnostics).
std::string NormalPath(const std::string& path);

}  // namespace vivivav::lsp
