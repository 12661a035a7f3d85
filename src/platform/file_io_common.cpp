// The parts of the outside-file service whose rules are the same on every system: the refusals' texts,
// whole-file reads and the stream over an InputFile.
#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/system_error.h"

namespace tovrik::launcher {
namespace {

class FileRefusalCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "file refusal"; }
  std::string message(int value) const override {
    switch (static_cast<FileRefusal>(value)) {
      case FileRefusal::NotAFile:
        return "it is not a file (a folder, a pipe or a device stands there)";
      case FileRefusal::Link:
        return "it is a link, which the launcher does not follow there";
      case FileRefusal::TooLarge:
        return "it is larger than the launcher reads";
    }
    return "it cannot be used";
  }
};

// "4 MiB" for whole mebibytes, else the bytes ("4096 bytes").
std::string sizeText(std::uintmax_t bytes) {
  constexpr std::uintmax_t kMiB = 1u << 20;
  if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

const std::error_category& fileRefusalCategory() {
  static const FileRefusalCategory category;
  return category;
}

std::error_code make_error_code(FileRefusal refusal) {
  return std::error_code(static_cast<int>(refusal), fileRefusalCategory());
}

std::string fileProblemText(const std::error_code& error, std::uintmax_t cap) {
  if (error == FileRefusal::TooLarge && cap > 0) return "it is larger than " + sizeText(cap);
  if (error.category() == fileRefusalCategory()) return error.message();
  return systemErrorText(error);
}

bool InputFile::readRest(std::string& bytes, std::uintmax_t cap, std::error_code& error) {
  bytes.clear();
  error.clear();
  // Files of /proc and some devices' files say 0 whatever they hold, and a file can grow while it is
  // read: the cap is checked against what comes, the size only sets the first allocation.
  const std::uint64_t expected = size_ > position_ ? size_ - position_ : 0;
  if (expected > cap) return error = FileRefusal::TooLarge, false;
  bytes.reserve(static_cast<std::size_t>(expected));
  std::vector<char> chunk(64 * 1024);
  for (;;) {
    std::size_t got = 0;
    if (!read(chunk.data(), chunk.size(), got, error)) return bytes.clear(), false;
    if (bytes.size() + got > cap) {
      bytes.clear();
      bytes.shrink_to_fit();
      return error = FileRefusal::TooLarge, false;
    }
    bytes.append(chunk.data(), got);
    if (got < chunk.size()) return true;
  }
}

bool readWholeFile(const std::filesystem::path& path, std::uintmax_t cap, LinkRule links, std::string& bytes,
                   std::error_code& error) {
  bytes.clear();
  InputFile file;
  return file.open(path, links, error) && file.readRest(bytes, cap, error);
}

bool removeLeftoverFile(const std::filesystem::path& path, std::error_code& error) {
  error.clear();
  const std::optional<ListedEntry> entry = lookUpEntry(path);
  if (!entry) return true;  // nothing there; a name that cannot be looked at fails at its creation
  if (!entry->regularFile && !entry->link) return error = FileRefusal::NotAFile, false;
  return removePath(path, error);
}

bool writeNewFile(const std::filesystem::path& path, std::string_view bytes, std::error_code& error) {
  OutputFile file;
  return file.create(path, error) && file.write(bytes, error) && file.close(error);
}

// The stream's buffer: one window of the file at a time, refilled from the InputFile. A failed read is
// thrown from underflow, which std::istream turns into badbit (it never passes it on unless the
// stream's exception mask asks), and kept for readError().
class InputFileStream::Buffer : public std::streambuf {
 public:
  explicit Buffer(InputFile file) : file_(std::move(file)), window_(64 * 1024) { setg(nullptr, nullptr, nullptr); }

  InputFile& file() { return file_; }
  const std::error_code& error() const { return error_; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    windowStart_ = file_.position();
    std::size_t got = 0;
    if (!file_.read(window_.data(), window_.size(), got, error_)) {
      setg(nullptr, nullptr, nullptr);
      throw std::system_error(error_);
    }
    if (got == 0) {
      setg(nullptr, nullptr, nullptr);
      return traits_type::eof();
    }
    setg(window_.data(), window_.data(), window_.data() + got);
    return traits_type::to_int_type(*gptr());
  }

  std::streamsize xsgetn(char* out, std::streamsize count) override {
    std::streamsize done = std::min<std::streamsize>(count, egptr() - gptr());
    if (done > 0) {
      std::copy(gptr(), gptr() + done, out);
      gbump(static_cast<int>(done));
    }
    // A large read goes straight from the file, past the window.
    if (count - done >= static_cast<std::streamsize>(window_.size())) {
      const std::uint64_t at = currentPosition();
      setg(nullptr, nullptr, nullptr);
      file_.seek(at);
      std::size_t got = 0;
      if (!file_.read(out + done, static_cast<std::size_t>(count - done), got, error_)) throw std::system_error(error_);
      return done + static_cast<std::streamsize>(got);
    }
    while (done < count) {
      if (traits_type::eq_int_type(underflow(), traits_type::eof())) break;
      const std::streamsize piece = std::min<std::streamsize>(count - done, egptr() - gptr());
      std::copy(gptr(), gptr() + piece, out + done);
      gbump(static_cast<int>(piece));
      done += piece;
    }
    return done;
  }

  std::streamsize showmanyc() override {
    const std::uint64_t at = currentPosition();
    return file_.size() > at ? static_cast<std::streamsize>(file_.size() - at) : 0;
  }

  pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override {
    if ((which & std::ios_base::in) == 0 || !file_.isOpen()) return pos_type(off_type(-1));
    std::int64_t base = 0;
    if (direction == std::ios_base::cur) base = static_cast<std::int64_t>(currentPosition());
    if (direction == std::ios_base::end) base = static_cast<std::int64_t>(file_.size());
    if ((offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) || base + offset < 0)
      return pos_type(off_type(-1));
    const std::uint64_t target = static_cast<std::uint64_t>(base + offset);
    // Inside the present window only the read pointer moves.
    if (eback() != nullptr && target >= windowStart_ && target <= windowStart_ + (egptr() - eback())) {
      setg(eback(), eback() + (target - windowStart_), egptr());
    } else {
      setg(nullptr, nullptr, nullptr);
      file_.seek(target);
    }
    return pos_type(static_cast<off_type>(target));
  }

  pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
    return seekoff(off_type(position), std::ios_base::beg, which);
  }

 private:
  std::uint64_t currentPosition() const {
    return eback() != nullptr ? windowStart_ + static_cast<std::uint64_t>(gptr() - eback()) : file_.position();
  }

  InputFile file_;
  std::vector<char> window_;
  std::uint64_t windowStart_ = 0;
  std::error_code error_;
};

InputFileStream::InputFileStream() : InputFileStream(InputFile()) {}

InputFileStream::InputFileStream(InputFile file)
    : std::istream(nullptr), buffer_(std::make_unique<Buffer>(std::move(file))) {
  rdbuf(buffer_.get());
  if (!buffer_->file().isOpen()) setstate(std::ios_base::failbit);
}

InputFileStream::~InputFileStream() = default;

bool InputFileStream::open(const std::filesystem::path& path, LinkRule links, std::error_code& error) {
  InputFile file;
  if (!file.open(path, links, error)) {
    buffer_ = std::make_unique<Buffer>(InputFile());
    rdbuf(buffer_.get());  // rdbuf clears the state; the failure sets it again
    setstate(std::ios_base::failbit);
    return false;
  }
  buffer_ = std::make_unique<Buffer>(std::move(file));
  rdbuf(buffer_.get());
  return true;
}

bool InputFileStream::isOpen() const { return buffer_->file().isOpen(); }

std::uint64_t InputFileStream::size() const { return buffer_->file().size(); }

const std::error_code& InputFileStream::readError() const { return buffer_->error(); }

}  // namespace tovrik::launcher
