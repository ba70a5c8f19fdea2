// Files and folders. Paths are UTF-8 on disk and "/"-separated; folder names passed around the
// plug-in end with "/". Failures that a caller must see throw std::runtime_error with the path.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lexovar {

// Names (not paths) of the regular files of `folder` (links followed) that match `mask`
// ("*" and "?" wildcards, case-insensitive as on the original platform; hidden files included),
// in the order the system lists them. Folders are skipped, and so are pipes, devices and dangling
// links, which a reader could not read or would wait on. A missing folder gives an empty list.
std::vector<std::string> ListFiles(const std::string& folder, std::string_view mask);
bool MatchesMask(std::string_view name, std::string_view mask);
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// What a path names once links are followed. `Other` is a pipe, a device or a socket: a reader
// would wait on it for ever or read it without end.
enum class PathKind { Missing, RegularFile, Folder, Other };
PathKind PathKindOf(const std::string& path);
// Creates one level; true when it exists afterwards.
bool CreateDirectoryOneLevel(const std::string& path);
// Creates every missing level; true when it exists afterwards.
bool CreateDirectories(const std::string& path);
// The whole file; throws when it cannot be opened or read.
std::string ReadWholeFile(const std::string& path);
// The file from its start in blocks of `blockBytes` (each full but the last, which may be empty
// and comes with `last` set), so that a file of any size is read in the memory of one block.
// `onBlock` returns false to stop; the result is false when it did. Throws as ReadWholeFile.
bool ReadFileInBlocks(const std::string& path, size_t blockBytes,
                      const std::function<bool(std::string_view block, bool last)>& onBlock);
uint64_t FileSize(const std::string& path);
// Replaces `path` atomically: writes a temporary file beside it, flushes it to disk and renames it
// over the old one. Throws on any failure, leaving the old file untouched and no temporary behind.
// `prepare`, when given, is called with the temporary file's descriptor before the bytes are
// written (to give it the mode of the file it replaces).
void WriteFileAtomically(const std::string& path, std::string_view bytes,
                         const std::function<void(int descriptor)>& prepare = {});
// Appends to a file, creating it; throws on failure.
void AppendToFile(const std::string& path, std::string_view bytes);
// The folder part of a path, up to and including the last "/".
std::string FolderOf(std::string_view path);
// The name without folder and without extension (the last "." and what follows).
std::string BaseNameWithoutExtension(std::string_view path);

// The most bytes that one file name may hold on the file systems we write to.
inline constexpr size_t MaxFileNameBytes = 255;
// `name` + `suffix` when that fits MaxFileNameBytes. Otherwise `name` is cut at a UTF-8
// character boundary and followed by "~", sixteen hex digits of a digest of the whole of `name`,
// and `suffix`: the same name always gives the same file name, and two long names that differ
// only past the cut give two file names. `suffix` is short (a few dozen bytes at most).
std::string FittingFileName(std::string_view name, std::string_view suffix);
// "~" and sixteen hex digits of the digest that FittingFileName gives `name`: what sets a file
// name apart that could not be told apart by its characters.
std::string FileNameDigest(std::string_view name);

}  // namespace lexovar
