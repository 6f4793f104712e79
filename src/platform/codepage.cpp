#include "platform/codepage.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>

#include <cerrno>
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

bool Convert(const char* to, const char* from, std::string_view in, std::string& out, size_t& badOffset) {
  out.clear();
  badOffset = 0;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string input(in);
  char* src = input.data();
  size_t srcLeft = input.size();
  char buffer[4096];
  bool ok = true;
  while (srcLeft > 0) {
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buffer, dst - buffer);
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      ok = false;
      badOffset = static_cast<size_t>(src - input.data());
      break;
    }
    // Irreversible conversions count as failures: the text would not come back as it was.
    if (r > 0) {
      ok = false;
      badOffset = static_cast<size_t>(src - input.data());
      break;
    }
  }
  if (ok) {
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buffer, dst - buffer);
  }
  iconv_close(cd);
  return ok;
}

}  // namespace

bool Cp932ToUtf8(std::string_view in, std::string& out, size_t& badOffset) { return Convert("UTF-8", "CP932", in, out, badOffset); }
bool Utf8ToCp932(std::string_view in, std::string& out, size_t& badOffset) { return Convert("CP932", "UTF-8", in, out, badOffset); }

#endif

}  // namespace vivivav
