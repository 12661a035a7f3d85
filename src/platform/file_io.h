// The one way the launcher opens a file that someone else can put at a path (a player, a disc, a
// download, another program): for reading, InputFile; for writing, OutputFile. Neither ever waits on
// what stands at the path: a named pipe, a device or a folder put in a file's place is refused at once
// instead of holding the launcher, and a link at a name is followed only where the caller says a player
// chose that path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace tovrik::launcher {

// Whether a symbolic link (or a junction) at the file's own name is followed. The folders above the
// name are always followed.
enum class LinkRule {
  Refuse,  // the launcher's own files and whatever a disc or a download made: a link is refused
  Follow,  // a path the player chose (a disc image, a downloaded zip): a link to a file is read
};

// The launcher's own refusals of an outside file, as error codes of their own category, so that a
// message can say why without a system text that would mislead ("Too many levels of symbolic links").
enum class FileRefusal {
  NotAFile = 1,  // a folder, a named pipe, a device or a socket stands at the name (or a link to one)
  Link,          // a link stands at a name whose rule is LinkRule::Refuse
  TooLarge,      // the file holds more than the caller's cap
};

const std::error_category& fileRefusalCategory();
std::error_code make_error_code(FileRefusal refusal);

// Why an outside file could not be read or written, for messages: "it is not a file (a folder, a pipe
// or a device stands there)", "it is a link, which the launcher does not follow there", "it is larger
// than 4 MiB" (with `cap`, the caller's limit), else the system's own text.
std::string fileProblemText(const std::error_code& error, std::uintmax_t cap = 0);

// Whether the error says that nothing stands at the path (or a folder above it is missing).
bool isMissingFileError(const std::error_code& error);

// A regular file opened for reading. Opening looks at the name first (never opening a device), opens it
// without blocking (a pipe put there after the look opens at once) and asks the opened file again, so
// only a regular file ever reaches a read. Reads go on from a position of the object's own; readAt
// reads anywhere without moving it.
class InputFile {
 public:
  InputFile();
  ~InputFile();
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens the file (closing one held before). On failure `error` is FileRefusal::NotAFile,
  // FileRefusal::Link or the system's error (isMissingFileError for a missing one).
  bool open(const std::filesystem::path& path, LinkRule links, std::error_code& error);
  bool isOpen() const;
  void close();

  // The file's size when it was opened. Files of /proc say 0 whatever they hold: read them to a cap.
  std::uint64_t size() const;
  // The permission bits (Windows: write bits absent for a read-only file).
  std::filesystem::perms permissions() const;

  // Fills `buffer` from the position on and moves the position past what was read; `got` is less than
  // `wanted` only at the end of the file.
  bool read(void* buffer, std::size_t wanted, std::size_t& got, std::error_code& error);
  // The same from `offset`, leaving the position as it was.
  bool readAt(std::uint64_t offset, void* buffer, std::size_t wanted, std::size_t& got, std::error_code& error) const;
  std::uint64_t position() const { return position_; }
  void seek(std::uint64_t offset) { position_ = offset; }

  // Reads from the position to the end, refusing with FileRefusal::TooLarge (and `bytes` empty) once
  // more than `cap` bytes come, whatever the file said its size was.
  bool readRest(std::string& bytes, std::uintmax_t cap, std::error_code& error);

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  std::uint64_t size_ = 0;
  std::filesystem::perms permissions_ = std::filesystem::perms::none;
  std::uint64_t position_ = 0;
};

// The whole of a small outside file, at most `cap` bytes: one call for the readers that take a file
// whole. On failure `bytes` is empty and `error` says why (see InputFile::open and readRest).
bool readWholeFile(const std::filesystem::path& path, std::uintmax_t cap, LinkRule links, std::string& bytes,
                   std::error_code& error);

// An input stream over an InputFile, seekable, for the readers written against std::istream (the disc
// formats). A failed read sets badbit; readError() then holds the system's reason.
class InputFileStream : public std::istream {
 public:
  InputFileStream();
  explicit InputFileStream(InputFile file);
  ~InputFileStream() override;
  InputFileStream(const InputFileStream&) = delete;
  InputFileStream& operator=(const InputFileStream&) = delete;

  // Opens the path as InputFile::open does; the stream's state is cleared on success and set to failbit
  // on failure.
  bool open(const std::filesystem::path& path, LinkRule links, std::error_code& error);
  bool isOpen() const;
  std::uint64_t size() const;
  const std::error_code& readError() const;

 private:
  class Buffer;
  std::unique_ptr<Buffer> buffer_;
};

// A file made new by this call and written from the start. Creation is exclusive: anything already at
// the name (a file, a link, which is never followed, a pipe, a folder) makes it fail with
// std::errc::file_exists, so no bytes ever go through a name someone else prepared. Callers write under
// a temporary name of their own and rename it into place.
class OutputFile {
 public:
  OutputFile();
  ~OutputFile();  // closes without flushing; a file not closed by close() is incomplete
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool create(const std::filesystem::path& path, std::error_code& error);
  bool isOpen() const;

  // Writes all the bytes, with the system's error on failure ("No space left on device").
  bool write(const void* bytes, std::size_t count, std::error_code& error);
  bool write(std::string_view bytes, std::error_code& error) { return write(bytes.data(), bytes.size(), error); }
  // Gives the file these permission bits exactly (the process's mask aside). Windows keeps only whether
  // the file is read-only, which is applied when the file is closed.
  bool setPermissions(std::filesystem::perms permissions, std::error_code& error);
  // Makes the system put the bytes on the disk before returning, so that a rename that follows cannot
  // leave an empty or cut-off file after a power cut.
  bool flushToDisk(std::error_code& error);
  // Closes the file, reporting a write error that some file systems give only at the close.
  bool close(std::error_code& error);

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

// Frees a temporary name of the caller's for OutputFile::create: a regular file or a link left there by
// an earlier run is removed (a link itself, never what it leads to). Anything else at the name (a
// folder, a pipe, a device) was not made by the launcher and stays: false with FileRefusal::NotAFile.
// True when nothing stands there afterwards.
bool removeLeftoverFile(const std::filesystem::path& path, std::error_code& error);

// Writes the bytes as a new file (see OutputFile::create) and closes it. No flush to the disk: a caller
// that renames the file over another flushes through OutputFile itself.
bool writeNewFile(const std::filesystem::path& path, std::string_view bytes, std::error_code& error);

}  // namespace tovrik::launcher

template <>
struct std::is_error_code_enum<tovrik::launcher::FileRefusal> : std::true_type {};
