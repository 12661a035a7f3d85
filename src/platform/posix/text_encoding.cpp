#include "platform/text_encoding.h"

#include <iconv.h>

#include <vector>

namespace tovrik::launcher {

bool shiftJisToUtf8(std::string_view bytes, std::string& utf8) {
  utf8.clear();
  // glibc names Windows' code page 932 "CP932"; without a //TRANSLIT or //IGNORE suffix any
  // invalid or incomplete sequence stops the conversion.
  iconv_t converter = ::iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  std::vector<char> input(bytes.begin(), bytes.end());
  std::vector<char> output(bytes.size() * 4 + 4);
  char* in = input.data();
  std::size_t inLeft = input.size();
  char* out = output.data();
  std::size_t outLeft = output.size();
  const std::size_t result = ::iconv(converter, &in, &inLeft, &out, &outLeft);
  ::iconv_close(converter);
  if (result == static_cast<std::size_t>(-1) || inLeft != 0) return false;
  utf8.assign(output.data(), out);
  return true;
}

}  // namespace tovrik::launcher
