// A stand-in for the curl.exe of Windows 10 and later, for test runs on a Windows without one
// (Wine). It fetches plain http:// addresses as curl does for the options the launcher gives, with
// curl's exit codes: 1 a protocol that --proto or --proto-redir refuses, 7 nobody listening,
// 22 an HTTP error with -f, 28 --max-time or --connect-timeout passed, 47 too many redirects,
// 63 an announced length over --max-filesize (a reply without a length is passed on as it
// arrives, however long, as curl 7 does). "-o -" writes to standard output.
// For tests that need a curl that misbehaves, the environment can make it:
//   VANTREL_CURL_STANDIN_ARGUMENTS=FILE  write the arguments to FILE, one a line
//   VANTREL_CURL_STANDIN_BODY=TEXT  write TEXT to the -o path instead of fetching
//   VANTREL_CURL_STANDIN_EXIT=N  end with N instead of fetching
//   VANTREL_CURL_STANDIN_HANG=1  sleep a minute first
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/wide.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string utf8(const std::wstring& text) { return tovrik::launcher::windows::narrowReplacing(text); }

std::wstring wide(const std::string& text) { return tovrik::launcher::windows::widenReplacing(text); }

std::optional<std::string> knob(const wchar_t* name) {
  wchar_t value[32768];
  const DWORD length = ::GetEnvironmentVariableW(name, value, 32768);
  if (length == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
  return utf8(std::wstring(value, length));
}

bool writeStandardOutput(const char* bytes, size_t size) {
  return std::fwrite(bytes, 1, size, stdout) == size && std::fflush(stdout) == 0;
}

// "-" is standard output, as for curl.
bool writeFile(const std::string& path, const std::string& bytes) {
  if (path == "-") return writeStandardOutput(bytes.data(), bytes.size());
  FILE* file = _wfopen(wide(path).c_str(), L"wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

struct Options {
  bool failOnError = false;
  int maxTime = 0;
  int connectTimeout = 0;
  long long maxFileSize = -1;
  std::string protocols = "=http,https";
  std::string redirectProtocols = "=http,https";
  bool follow = false;
  int maxRedirects = 50;
  std::string agent = "curl/8.4.0";
  std::vector<std::string> headers;
  std::string output;
  std::string address;
};

// Whether a --proto list of the form "=a,b" allows the scheme.
bool allows(const std::string& list, const std::string& scheme) {
  std::string names = list.starts_with("=") ? list.substr(1) : list;
  size_t start = 0;
  while (start <= names.size()) {
    const size_t comma = names.find(',', start);
    if (names.substr(start, comma - start) == scheme) return true;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return false;
}

struct Address {
  std::string scheme, host, port = "80", path = "/";
};

bool parseAddress(const std::string& text, Address& address) {
  const size_t colon = text.find("://");
  if (colon == std::string::npos) return false;
  address.scheme = text.substr(0, colon);
  std::string rest = text.substr(colon + 3);
  const size_t slash = rest.find('/');
  if (slash != std::string::npos) {
    address.path = rest.substr(slash);
    rest = rest.substr(0, slash);
  }
  const size_t portColon = rest.rfind(':');
  address.host = rest.substr(0, portColon);
  if (portColon != std::string::npos) address.port = rest.substr(portColon + 1);
  return !address.host.empty();
}

long long millisecondsLeft(Clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
}

// One GET; the reply's status and headers (lower-case names), or curl's exit code.
struct Reply {
  int status = 0;
  std::string headers;       // as received
  std::string lowerHeaders;  // the same in lower case, for finding names
  long long announcedLength = -1;
};

// Takes the answer's body as it arrives; false when it cannot be written.
using BodySink = std::function<bool(const char* bytes, size_t size)>;

int fetch(const Address& address, const Options& options, Clock::time_point deadline, Reply& reply,
          const BodySink& sink) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found) != 0) return 6;
  SOCKET connection = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  u_long nonBlocking = 1;
  ::ioctlsocket(connection, FIONBIO, &nonBlocking);
  ::connect(connection, found->ai_addr, static_cast<int>(found->ai_addrlen));
  ::freeaddrinfo(found);

  const auto connectDeadline =
      options.connectTimeout > 0 ? std::min(deadline, Clock::now() + std::chrono::seconds(options.connectTimeout)) : deadline;
  WSAPOLLFD poll{connection, POLLWRNORM, 0};
  const int ready = ::WSAPoll(&poll, 1, static_cast<int>(std::max<long long>(0, millisecondsLeft(connectDeadline))));
  if (ready == 0) return ::closesocket(connection), 28;
  if (ready < 0 || (poll.revents & (POLLERR | POLLHUP)) != 0) return ::closesocket(connection), 7;

  std::string request = "GET " + address.path + " HTTP/1.1\r\nHost: " + address.host + ":" + address.port +
                        "\r\nUser-Agent: " + options.agent + "\r\n";
  bool ownAccept = false;
  for (const std::string& header : options.headers) ownAccept = ownAccept || header.starts_with("Accept:");
  if (!ownAccept) request += "Accept: */*\r\n";
  for (const std::string& header : options.headers) request += header + "\r\n";
  request += "\r\n";
  for (size_t sent = 0; sent < request.size();) {
    const int put = ::send(connection, request.data() + sent, static_cast<int>(request.size() - sent), 0);
    if (put > 0) {
      sent += static_cast<size_t>(put);
      continue;
    }
    if (::WSAGetLastError() != WSAEWOULDBLOCK) return ::closesocket(connection), 55;
    ::Sleep(5);
  }

  std::string received;
  size_t headerEnd = std::string::npos;
  long long bodyBytes = 0;  // received after the head
  bool handingOn = false;   // the body is the answer's, not that of a redirect to follow
  for (;;) {
    if (headerEnd != std::string::npos && reply.announcedLength >= 0 && bodyBytes >= reply.announcedLength) break;
    const long long left = millisecondsLeft(deadline);
    if (left <= 0) return ::closesocket(connection), 28;
    WSAPOLLFD readable{connection, POLLRDNORM, 0};
    if (::WSAPoll(&readable, 1, static_cast<int>(std::min<long long>(left, 100))) <= 0) continue;
    char block[8192];
    const int got = ::recv(connection, block, sizeof block, 0);
    if (got < 0 && ::WSAGetLastError() == WSAEWOULDBLOCK) continue;
    if (got <= 0) break;
    if (headerEnd != std::string::npos) {
      bodyBytes += got;
      if (handingOn && !sink(block, static_cast<size_t>(got))) return ::closesocket(connection), 23;
      continue;
    }
    received.append(block, static_cast<size_t>(got));
    if ((headerEnd = received.find("\r\n\r\n")) == std::string::npos) continue;
    headerEnd += 4;
    if (!received.starts_with("HTTP/1.")) return ::closesocket(connection), 52;
    reply.status = std::atoi(received.c_str() + 9);
    reply.headers = received.substr(0, headerEnd);
    reply.lowerHeaders = reply.headers;
    for (char& c : reply.lowerHeaders) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t length = reply.lowerHeaders.find("\r\ncontent-length:");
    if (length != std::string::npos) reply.announcedLength = std::atoll(reply.headers.c_str() + length + 17);
    if (options.maxFileSize >= 0 && reply.announcedLength > options.maxFileSize) return ::closesocket(connection), 63;
    if (options.failOnError && reply.status >= 400) return ::closesocket(connection), 22;
    handingOn = !(options.follow && reply.status >= 300 && reply.status < 400);
    bodyBytes = static_cast<long long>(received.size() - headerEnd);
    if (handingOn && bodyBytes > 0 && !sink(received.data() + headerEnd, received.size() - headerEnd))
      return ::closesocket(connection), 23;
  }
  ::closesocket(connection);
  if (headerEnd == std::string::npos) return 52;  // an empty reply
  return 0;
}

std::string headerValue(const Reply& reply, const std::string& lowerName) {
  const std::string& headers = reply.headers;
  const size_t at = reply.lowerHeaders.find("\r\n" + lowerName + ":");
  if (at == std::string::npos) return {};
  size_t start = at + 3 + lowerName.size();
  while (start < headers.size() && headers[start] == ' ') ++start;
  return headers.substr(start, headers.find("\r\n", start) - start);
}

int run(const Options& options) {
  if (const auto hang = knob(L"VANTREL_CURL_STANDIN_HANG"); hang && *hang == "1") ::Sleep(60000);
  if (const auto body = knob(L"VANTREL_CURL_STANDIN_BODY")) return writeFile(options.output, *body) ? 0 : 23;
  if (const auto code = knob(L"VANTREL_CURL_STANDIN_EXIT")) return std::atoi(code->c_str());

  const Clock::time_point deadline =
      options.maxTime > 0 ? Clock::now() + std::chrono::seconds(options.maxTime) : Clock::time_point::max();
  Address address;
  if (!parseAddress(options.address, address)) return 3;
  if (!allows(options.protocols, address.scheme) || address.scheme != "http") return 1;
  // The answer's body goes to standard output as it arrives; into a file once it is whole.
  const bool toStandardOutput = options.output.empty() || options.output == "-";
  std::string answer;
  const BodySink sink = [&](const char* bytes, size_t size) {
    if (toStandardOutput) return writeStandardOutput(bytes, size);
    answer.append(bytes, size);
    return true;
  };
  for (int redirects = 0;; ++redirects) {
    Reply reply;
    const int code = fetch(address, options, deadline, reply, sink);
    if (code != 0) return code;
    if (options.follow && reply.status >= 300 && reply.status < 400) {
      const std::string next = headerValue(reply, "location");
      if (next.empty()) return 0;
      if (redirects + 1 > options.maxRedirects) return 47;
      Address target;
      if (!parseAddress(next, target)) return 3;
      if (!allows(options.redirectProtocols, target.scheme) || !allows(options.protocols, target.scheme) ||
          target.scheme != "http")
        return 1;
      address = target;
      continue;
    }
    if (toStandardOutput) return 0;
    return writeFile(options.output, answer) ? 0 : 23;
  }
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** wideArguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(utf8(wideArguments[i]));
  ::LocalFree(wideArguments);

  if (const auto file = knob(L"VANTREL_CURL_STANDIN_ARGUMENTS")) {
    std::string lines;
    for (const std::string& argument : arguments) lines += argument + "\n";
    writeFile(*file, lines);
  }

  Options options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    const bool hasValue = i + 1 < arguments.size();
    if (a == "-q" || a == "-s" || a == "-S") continue;
    if (a == "-fsS" || a == "-f") options.failOnError = true;
    else if (a == "-L") options.follow = true;
    else if (a == "--max-time" && hasValue) options.maxTime = std::atoi(arguments[++i].c_str());
    else if (a == "--connect-timeout" && hasValue) options.connectTimeout = std::atoi(arguments[++i].c_str());
    else if (a == "--max-filesize" && hasValue) options.maxFileSize = std::atoll(arguments[++i].c_str());
    else if (a == "--proto" && hasValue) options.protocols = arguments[++i];
    else if (a == "--proto-redir" && hasValue) options.redirectProtocols = arguments[++i];
    else if (a == "--max-redirs" && hasValue) options.maxRedirects = std::atoi(arguments[++i].c_str());
    else if (a == "-A" && hasValue) options.agent = arguments[++i];
    else if (a == "-H" && hasValue) options.headers.push_back(arguments[++i]);
    else if (a == "-o" && hasValue) options.output = arguments[++i];
    else if (!a.starts_with("-")) options.address = a;
    else return 2;  // an option this stand-in does not know
  }

  _setmode(_fileno(stdout), _O_BINARY);
  WSADATA data{};
  ::WSAStartup(MAKEWORD(2, 2), &data);
  const int code = run(options);
  ::WSACleanup();
  return code;
}
