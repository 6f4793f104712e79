#include "platform/codepage.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#endif

namespace vivivav {

#ifdef _WIN32

namespace {

bool Convert(UINT from, UINT to, std::string_view in, std::string& out, size_t& badOffset) {
  out.clear();
  badOffset = 0;
  if (in.empty()) return true;
  int wlen = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, in.data(), static_cast<int>(in.size()), nullptr, 0);
  if (wlen <= 0) return false;
  std::wstring wide(wlen, L'\0');
  MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, in.data(), static_cast<int>(in.size()), wide.data(), wlen);
  BOOL usedDefault = FALSE;
  BOOL* pUsed = (to == CP_UTF8) ? nullptr : &usedDefault;
  DWORD flags = (to == CP_UTF8) ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  int len = WideCharToMultiByte(to, flags, wide.data(), wlen, nullptr, 0, nullptr, pUsed);
  if (len <= 0 || usedDefault) return false;
  out.resize(len);
  WideCharToMultiByte(to, flags, wide.data(), wlen, out.data(), len, nullptr, pUsed);
  return !usedDefault;
}

}  // namespace

bool Cp932ToUtf8(std::string_view in, std::string& out, size_t& badOffset) { return Convert(932, CP_UTF8, in, out, badOffset); }
bool Utf8ToCp932(std::string_view in, std::string& out, size_t& badOffset) { return Convert(CP_UTF8, 932, in, out, badOffset); }

#else

namespace {

// Converts in[from, to) and appends the result; false with the offset in `in` where a character
// could not be converted. iconv takes its input through a pointer to non-const bytes, which it
// only reads.
bool ConvertPiece(iconv_t cd, std::string_view in, size_t from, size_t to, std::string& out, size_t& badOffset) {
  char* src = const_cast<char*>(in.data() + from);
  size_t srcLeft = to - from;
  char buffer[4096];
  while (srcLeft > 0) {
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buffer, dst - buffer);
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      badOffset = static_cast<size_t>(src - in.data());
      return false;
    }
    // Irreversible conversions count as failures: the text would not come back as it was.
    if (r > 0) {
      badOffset = static_cast<size_t>(src - in.data());
      return false;
    }
  }
  return true;
}

// Whatever a stateful converter still holds.
void Flush(iconv_t cd, std::string& out) {
  char buffer[4096];
  char* dst = buffer;
  size_t dstLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  out.append(buffer, dst - buffer);
}

bool Convert(const char* to, const char* from, std::string_view in, std::string& out, size_t& badOffset) {
  out.clear();
  badOffset = 0;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  const bool ok = ConvertPiece(cd, in, 0, in.size(), out, badOffset);
  if (ok) Flush(cd, out);
  iconv_close(cd);
  return ok;
}

// The bytes from `i` up to the next one of the other kind: ASCII or not.
size_t RunEnd(std::string_view in, size_t i, bool ascii) {
  // Outputs are mostly ASCII: eight bytes at a time inside an ASCII run.
  if (ascii) {
    for (uint64_t word = 0; in.size() - i >= sizeof word; i += sizeof word) {
      std::memcpy(&word, in.data() + i, sizeof word);
      if ((word & 0x8080808080808080) != 0) break;
    }
  }
  while (i < in.size() && (static_cast<unsigned char>(in[i]) < 0x80) == ascii) ++i;
  return i;
}

}  // namespace

bool Cp932ToUtf8(std::string_view in, std::string& out, size_t& badOffset) { return Convert("UTF-8", "CP932", in, out, badOffset); }

// ASCII is the same bytes in CP932, and a UTF-8 character beyond it has no byte below 0x80: the
// ASCII runs are copied, and only the runs between them go through the converter, which is slow
// per byte. A run like the one before it (the same comment on many lines) is converted once.
bool Utf8ToCp932(std::string_view in, std::string& out, size_t& badOffset) {
  out.clear();
  badOffset = 0;
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.reserve(in.size());
  std::string_view lastRun;
  size_t lastStart = 0, lastSize = 0;  // where its bytes are in `out`
  bool ok = true;
  for (size_t i = 0; ok && i < in.size();) {
    const size_t asciiEnd = RunEnd(in, i, true);
    out.append(in.data() + i, asciiEnd - i);
    const size_t end = RunEnd(in, asciiEnd, false);
    const std::string_view run = in.substr(asciiEnd, end - asciiEnd);
    if (!run.empty() && run == lastRun) {
      out.append(out, lastStart, lastSize);
    } else if (!run.empty()) {
      lastStart = out.size();
      ok = ConvertPiece(cd, in, asciiEnd, end, out, badOffset);
      lastRun = run;
      lastSize = out.size() - lastStart;
    }
    i = end;
  }
  if (ok) Flush(cd, out);
  iconv_close(cd);
  return ok;
}

#endif

}  // namespace vivivav
